/*
 * Drives UpdateModule against the simulated installation from ProgrammingBench and checks what
 * each module actually received. BuildPackage writes a sealed package holding images for module
 * types 5, 6 and 7 plus two settings blocks, then loads it back through UpdateFile, so
 * UpdateModule gets the same sealed bytes a package carries. IntendedImage recomputes the patched
 * image the tool should send, and the simulated receivers' unpacked bytes are compared against it.
 * The fixture connects the bench and then clears its logs in SetUp, so the request and command
 * logs hold only traffic from the update under test.
 */
#include "programming/ModuleProgramming.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <unistd.h>

#include "base/LittleEndian.h"
#include "packages/PackageContainer.h"
#include "packages/UpdateFile.h"
#include "packages/VersionNumber.h"
#include "programming/DeviceContainer.h"
#include "programming/ImageConfigPatch.h"
#include "programming/SettingsMerge.h"
#include "tests/programming/ProgrammingBench.h"
#include "tests/support/ScratchFolder.h"
#include "tools/DemoImage.h"

namespace quorfw {
namespace {

// A package as the builder writes it, with images for module types 5, 6 and 7 and both
// settings blocks, read back through the package file reader.
struct BuiltPackage {
    UpdateFile file;
    std::vector<std::uint8_t> settings5;  // plain, for the expectations
    std::vector<std::uint8_t> settings4;
    std::vector<std::uint8_t> image5;
    std::vector<std::uint8_t> image6;
    std::vector<std::uint8_t> image7;
};

BuiltPackage BuildPackage(const std::string& version5, const std::string& version6, std::size_t imageSize)
{
    BuiltPackage p;
    p.image5 = GenerateModuleImage(imageSize, 21, VersionToInt(version5));
    p.image6 = GenerateModuleImage(imageSize, 22, VersionToInt(version6));
    p.image7 = GenerateFirmwareBytes(5000, 23);
    p.settings5 = GenerateSettingsBlock(400, 24);
    p.settings4 = GenerateSettingsBlock(388, 25);

    PackageRecordContent content;
    content.articles = {"200501", "200601", "300701"};
    content.title = "programming test";
    content.name = "test.qup";
    // The image sections sit in slots 3, 0 and 12, while the tests fetch them with GetImage(5),
    // GetImage(6) and GetImage(7), so the reader must map those slots to module types 5, 6 and 7.
    // Each payload is sealed with the bench package key before the record is built.
    content.sections[3] = {version5, ProgrammingBench::Seal(p.image5)};
    content.sections[0] = {version6, ProgrammingBench::Seal(p.image6)};
    content.sections[12] = {"1.3.0.0", ProgrammingBench::Seal(p.image7)};
    // Settings sections carry an empty version string and are read back with GetSectionImage(5)
    // and GetSectionImage(4).
    content.sections[5] = {"", ProgrammingBench::Seal(p.settings5)};
    content.sections[4] = {"", ProgrammingBench::Seal(p.settings4)};
    std::vector<std::uint8_t> record;
    std::string error;
    EXPECT_TRUE(BuildPackageRecord(content, record, error)) << error;

    const test::ScratchFolder scratch;
    // The whole record is sealed again on top of its sealed sections, then written to a scratch
    // folder and loaded from disk, so UpdateFile reads it the way it reads a package file.
    const auto sealed = ProgrammingBench::Seal(record);
    scratch.Write("test.qup", std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()));
    EXPECT_TRUE(p.file.Load((scratch / "test.qup").string(), false));
    return p;
}

// Null yields an empty vector, which UpdateModule then receives as the image.
std::vector<std::uint8_t> Bytes(const SharedBytes* shared)
{
    return shared != nullptr ? shared->ToVector() : std::vector<std::uint8_t>{};
}

// The image the tool means to send: decrypted and patched with a copy of the module as it
// was before the update.
std::vector<std::uint8_t> IntendedImage(std::vector<std::uint8_t> plain, std::uint32_t version, ModuleInfo module,
                                        const std::vector<std::uint8_t>& sealedSettings, VirtualClock& clock)
{
    // The plain image is taken by value, so the package's copy stays untouched for later cases.
    // The year and month come from the bench's virtual clock, the same clock the session was built
    // with.
    EXPECT_TRUE(PatchImageConfig(plain, version, module, &sealedSettings, LocalYearMonth(clock)));
    return plain;
}

struct ModuleProgramming : ::testing::Test {
    ProgrammingBench bench;
    BuiltPackage package = BuildPackage("6.5.1.2", "3.0.4.20", 60000);
    // Members initialise in declaration order, so package must stay declared above these two,
    // which read the sealed settings sections out of the loaded file.
    std::vector<std::uint8_t> sealedSettings5 = Bytes(package.file.GetSectionImage(5));
    std::vector<std::uint8_t> sealedSettings4 = Bytes(package.file.GetSectionImage(4));

    void SetUp() override
    {
        ASSERT_TRUE(bench.Connect());
        // Clearing after Connect keeps the scan, identity reads and key announcement out of the
        // logs; ImagesThatCannotBePreparedSendNothing depends on this when it expects no requests
        // at all.
        bench.installation->ClearLogs();
    }
};

TEST_F(ModuleProgramming, PackageImageArrivesPatchedCompressedAndIsRunAfterTheRestart)
{
    BusSession& s = bench.session;
    const PackageSettings settings{&sealedSettings5, {}};
    // Copied before UpdateModule runs, because the update changes s.modules[0], for example its
    // restartPending and updateFlags.
    const ModuleInfo before = s.modules[0];
    const auto sealed = Bytes(package.file.GetImage(5));
    const std::string version = package.file.GetVersion(5);
    ASSERT_EQ(version, "6.5.1.2");

    // Slot 0 holds the type 5 scanner; false asks for a plain image rather than the device
    // container of DeviceFirmwareTravelsInTheContainer.
    ASSERT_EQ(UpdateModule(s, sealed, version, 0, false, settings), kProgramOk);
    const auto expected = IntendedImage(package.image5, 6050102, before, sealedSettings5, bench.clock);
    const SimTransferReceiver& module = bench.Receiver(ProgrammingBench::kScanner5);
    EXPECT_TRUE(module.WasCompressed());
    // A received size below the patched image's size shows that compression actually shrank the
    // data, not only that it was flagged.
    EXPECT_LT(module.Received().size(), expected.size());
    EXPECT_EQ(module.Unpacked(), expected);
    EXPECT_EQ(module.ImageVersion(), 6050102u);
    // A successful update leaves restartPending set and bit 0x4 raised in updateFlags; the failure
    // tests check that restartPending is cleared instead.
    EXPECT_EQ(s.modules[0].restartPending, 1);
    EXPECT_GT(s.transferDuration, 0u);
    EXPECT_GE(s.progress.load(), 100u);
    EXPECT_EQ(s.modules[0].updateFlags & 0x4, 0x4u);

    // Exactly one 0x1E command follows a plain transfer: operands 1 and 0, length 1 + 28, and a
    // space as its first data byte. The device-container case uses operands 0x10000000 and
    // 0x80000000 instead.
    const auto texts = bench.CommandsTo(ProgrammingBench::kScanner5, 0x1E);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Operand1(), 1u);
    EXPECT_EQ(texts[0].Operand2(), 0u);
    EXPECT_EQ(texts[0].Length(), 1 + 28);
    EXPECT_EQ(texts[0].Data()[0], ' ');

    // The module restarts into the new firmware and says so.
    ASSERT_TRUE(bench.AwaitIdentity(0));
    EXPECT_EQ(s.modules[0].version, 6050102u);
    EXPECT_EQ(bench.installation->Firmware().Installs(ProgrammingBench::kScanner5), 1u);
}

TEST_F(ModuleProgramming, CompressedFromVersion3_0_4_20On)
{
    struct Case {
        const char* version;
        bool compressed;
    } cases[] = {{"3.0.4.19", false}, {"3.0.4.20", true}};
    for (const auto& c : cases) {
        const PackageSettings settings{&sealedSettings4, {}};
        // Read again each round, because the previous round's update and restart changed the slot.
        const ModuleInfo before = bench.session.modules[1];
        const auto sealed = Bytes(package.file.GetImage(6));
        ASSERT_EQ(UpdateModule(bench.session, sealed, c.version, 1, false, settings), kProgramOk) << c.version;
        const SimTransferReceiver& module = bench.Receiver(ProgrammingBench::kScanner6);
        EXPECT_EQ(module.WasCompressed(), c.compressed) << c.version;
        // Patched with the version under test, because UpdateModule patches the version it is
        // given.
        const auto expected =
            IntendedImage(package.image6, VersionToInt(c.version), before, sealedSettings4, bench.clock);
        EXPECT_EQ(module.Unpacked(), expected) << c.version;
        // Only the compressed run must arrive smaller than the patched image.
        EXPECT_EQ(module.Received().size() < expected.size(), c.compressed) << c.version;
        // Waiting for the restart before the next round keeps the second update from starting
        // while the module is still down.
        ASSERT_TRUE(bench.AwaitIdentity(1));
    }
}

TEST_F(ModuleProgramming, KeypadIsSentUnpatchedAndUncompressed)
{
    const PackageSettings settings{&sealedSettings4, {}};
    // Guards against a changed default installation: the rest of the test assumes slot 2 is the
    // type 7 keypad.
    ASSERT_EQ(bench.session.modules[2].type, 7u);
    const ModuleInfo before = bench.session.modules[2];
    ASSERT_EQ(UpdateModule(bench.session, Bytes(package.file.GetImage(7)), "1.3.0.0", 2, false, settings), kProgramOk);
    const SimTransferReceiver& keypad = bench.Receiver(ProgrammingBench::kKeypad);
    EXPECT_EQ(keypad.LastName(), "keypad");
    EXPECT_EQ(keypad.LastForm(), SimTransferReceiver::Form::Keypad);
    // 32 header bytes plus 5000 image bytes give 5032, and filling up to ten 512-byte blocks gives
    // 5120.
    ASSERT_EQ(keypad.Received().size(), 5120u);  // 32 + 5000, filled to a multiple of 512
    EXPECT_TRUE(std::equal(package.image7.begin(), package.image7.end(), keypad.Received().begin() + 32));
    // The keypad image is not patched, so the slot's information and update flags stay as they
    // were.
    EXPECT_EQ(bench.session.modules[2].information, before.information);
    EXPECT_EQ(bench.session.modules[2].updateFlags, 0u);
}

TEST_F(ModuleProgramming, DeviceFirmwareTravelsInTheContainer)
{
    const std::vector<std::string> articles{"200501", "931166"};
    // This article list goes into the device container; it is separate from the package's own
    // articles.
    const PackageSettings settings{&sealedSettings5, articles};
    const ModuleInfo before = bench.session.modules[0];
    // true requests the device container for slot 0.
    ASSERT_EQ(UpdateModule(bench.session, Bytes(package.file.GetImage(5)), "6.5.1.2", 0, true, settings), kProgramOk);

    const auto image = IntendedImage(package.image5, 6050102, before, sealedSettings5, bench.clock);
    // The container takes the version in its per-part hex form, 0x06050102, while the image was
    // patched with the decimal 6050102. The settings go in plain, as they were before sealing.
    const auto expected = BuildDeviceContainer(image, 0x06050102, package.settings5, articles);
    ASSERT_TRUE(expected);
    const SimTransferReceiver& module = bench.Receiver(ProgrammingBench::kScanner5);
    EXPECT_TRUE(module.WasDeviceContainer());
    EXPECT_TRUE(module.WasCompressed());
    EXPECT_EQ(module.Unpacked(), *expected);
    const auto texts = bench.CommandsTo(ProgrammingBench::kScanner5, 0x1E);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Operand1(), 0x10000000u);
    EXPECT_EQ(texts[0].Operand2(), 0x80000000u);
    ASSERT_TRUE(bench.AwaitIdentity(0));
    EXPECT_EQ(bench.session.modules[0].version, 6050102u);
}

TEST_F(ModuleProgramming, ImagesThatCannotBePreparedSendNothing)
{
    const PackageSettings settings{&sealedSettings5, {}};
    // The length word at 0x20 equals the buffer's own size of 0x38 + 391 bytes, which the case
    // table expects UpdateModule to reject as too short for its layout.
    std::vector<std::uint8_t> tooShort(0x38 + 391, 0);
    WriteLe32(&tooShort[0x20], 0x38 + 391);
    std::vector<std::uint8_t> endPastImage = package.image6;
    // Sets the length word at 0x20 one byte past the image end; the table names this case a sum
    // ending past the image.
    WriteLe32(&endPastImage[0x20], static_cast<std::uint32_t>(endPastImage.size() + 1));
    // Sixteen unsealed bytes, which must fail as an unusable container rather than as an empty
    // image.
    const std::vector<std::uint8_t> notAContainer{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sealed;
        const char* version;
        // Only the last case, 1048577 bytes (1 MiB plus one), takes the device-container path; it
        // must fail on the device area.
        bool device;
        // Only the empty case expects kProgramEmptyImage; every other case expects
        // kProgramImageUnusable.
        int code;
    } cases[] = {
        {"empty", {}, "3.0.4.20", false, kProgramEmptyImage},
        {"not a container", notAContainer, "3.0.4.20", false, kProgramImageUnusable},
        {"too short for its layout", ProgrammingBench::Seal(tooShort), "3.0.4.20", false, kProgramImageUnusable},
        {"sum ending past the image", ProgrammingBench::Seal(endPastImage), "3.0.4.20", false, kProgramImageUnusable},
        {"above the device area", ProgrammingBench::Seal(GenerateModuleImage(1048577, 26, 6050102)), "6.5.1.2", true,
         kProgramImageUnusable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateModule(bench.session, c.sealed, c.version, 1, c.device, settings), c.code) << c.what;
        // No refused image may leave a restart pending on slot 1.
        EXPECT_EQ(bench.session.modules[1].restartPending, 0) << c.what;
    }
    // Because SetUp cleared the logs, an empty request log shows that each refusal happened before
    // anything went onto the bus.
    EXPECT_TRUE(bench.installation->Requests().empty());
}

TEST_F(ModuleProgramming, FailedTransferGivesCode4AndNoRestart)
{
    // Drops 0x17 requests to the type 6 scanner, the command SimTransferReceiverTest uses to start
    // a transfer.
    FaultRule drop;
    drop.type = FaultType::Drop;
    drop.station = ProgrammingBench::kScanner6;
    drop.command = 0x17;
    bench.installation->Faults().Add(drop);
    const PackageSettings settings{&sealedSettings4, {}};
    // Set beforehand, so the test shows that a failed update clears a pending restart and does not
    // merely leave it unset.
    bench.session.modules[1].restartPending = 1;
    EXPECT_EQ(UpdateModule(bench.session, Bytes(package.file.GetImage(6)), "3.0.4.20", 1, false, settings),
              kProgramTransferFailed);
    EXPECT_EQ(bench.session.modules[1].restartPending, 0);
    // No 0x1E command follows a failed transfer.
    EXPECT_TRUE(bench.CommandsTo(ProgrammingBench::kScanner6, 0x1E).empty());
}

// Answers lost and damaged on the way: every run either ends with the module holding
// exactly the intended image, or fails; none reports success for anything else.
TEST(ModuleProgrammingNoisyBus, CompletesOrFailsCleanly)
{
    const BuiltPackage package = BuildPackage("6.5.1.2", "3.0.4.20", 30000);
    const auto sealedSettings = Bytes(package.file.GetSectionImage(4));
    int succeeded = 0;
    // Each seed gets a fresh bench; the seed goes to the simulated line, and as seed * 7 + 1 to
    // the session.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        InstallationConfig config = InstallationConfig::Default();
        ProgrammingBench bench(config, seed);
        ASSERT_TRUE(bench.Connect());
        // These rules name neither station nor command, and each drops or corrupts with
        // probability 0.15. They are added after Connect, so the scan and key announcement run on
        // a quiet line.
        for (FaultType type : {FaultType::Drop, FaultType::Corrupt}) {
            FaultRule noise;
            noise.type = type;
            noise.probability = 0.15;
            bench.installation->Faults().Add(noise);
        }
        const PackageSettings settings{&sealedSettings, {}};
        const ModuleInfo before = bench.session.modules[1];
        const int code = UpdateModule(bench.session, Bytes(package.file.GetImage(6)), "3.0.4.20", 1, false, settings);
        const SimTransferReceiver& module = bench.Receiver(ProgrammingBench::kScanner6);
        if (code == kProgramOk) {
            ++succeeded;
            // Verified, and maybe already restarted into while the tool re-announced its key.
            EXPECT_TRUE(module.ImageVerified() ||
                        bench.installation->Firmware().Installs(ProgrammingBench::kScanner6) == 1);
            EXPECT_EQ(module.Unpacked(), IntendedImage(package.image6, 3000420, before, sealedSettings, bench.clock));
        } else {
            // The only failure allowed is a transfer failure, and it must clear the pending
            // restart.
            EXPECT_EQ(code, kProgramTransferFailed);
            EXPECT_EQ(bench.session.modules[1].restartPending, 0);
        }
    }
    // At least one of the six seeds must get through, so the test cannot pass by failing every
    // run.
    EXPECT_GT(succeeded, 0);
}

}  // namespace
}  // namespace quorfw
