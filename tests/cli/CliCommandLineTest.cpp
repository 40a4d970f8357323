// The command line as a user types it: help, option order, "--", -q/-v/--log, --baud and
// config. The verbs run in process on a virtual clock.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "base/Clock.h"
#include "bus/ConverterHub.h"
#include "cli/CliVerbs.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/InstallationManifest.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/ScratchFolder.h"
#include "packages/PackageFolder.h"
#include "service/ServiceEndpoint.h"
#include "tools/PackageManifest.h"

namespace quorfw::test {
namespace {

// Fixture that runs verbs in process. Each Run builds a fresh context but passes the same
// in-memory settings, virtual clock and scratch folder, so a value set by one Run is read back by
// the next within a test.
class CliCommandLineTest : public testing::Test {
protected:
    // The expected texts below are English phrases, so the suite fails at once if the built
    // English texts cannot be put in use.
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    // The packages folder must exist before AddPackage writes all.qup into it, or the output
    // stream would not open.
    void SetUp() override
    {
        (void)root_.Folder("packages");
        AddPackage();
    }

    // Runs one command line, leaving its standard output in out_ and its error output in err_, and
    // returns the exit status. The words carry no program name, and the first word may be an
    // option rather than the verb.
    int Run(const std::vector<std::string>& words)
    {
        std::ostringstream out;
        std::ostringstream err;
        CliContext context{
            out,
            err,
            settings,
            // The data folder (site book, backup store) in the scratch folder, never the real home.
            [data = (root_ / "data").string()](const char* name) -> std::optional<std::string> {
                // Only XDG_DATA_HOME is answered. Every other variable reads as unset, so HOME and
                // the rest of the test machine's environment cannot reach the verb.
                return std::string_view(name) == "XDG_DATA_HOME" ? std::optional<std::string>(data) : std::nullopt;
            },
            clock,
            Ini(),
            [](Clock&) { return std::make_unique<ConverterHub>(); },
            false,
        };
        // The converter factory builds a new ConverterHub on each call, so no bus state carries
        // over from one Run to the next.
        const int status = RunCliVerb(words, context);
        // Both texts are replaced on every Run, so an assertion only ever sees the latest command.
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    // A package for every station of the built-in installation: update programs them all.
    void AddPackage()
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The package is built from the installation manifest with the "All" selection; on failure
        // the builder's error text is printed with the assertion.
        ASSERT_TRUE(
            BuildPackageFromManifest(InstallationManifest(PackageVersions{}, "All"), root_.Path(), false, bytes, error))
            << error;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any test calls Run.
        std::ofstream(root_ / "packages/all.qup", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    [[nodiscard]] std::string Folder() const { return (root_ / "packages").string(); }
    [[nodiscard]] std::filesystem::path Ini() const { return root_ / "quorFWupdate.ini"; }
    // Returns the whole file as bytes; a file that cannot be opened reads as an empty string.
    [[nodiscard]] std::string Read(const std::filesystem::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    VirtualClock clock;
    MemorySettingsStore settings;
    // Holds the packages folder, the data folder, the ini file, logs and any injected installation
    // files for one test.
    ScratchFolder root_;
    std::string out_;
    std::string err_;
};

// Resolves against QUORFW_SOURCE_DIR, or the current directory when it is unset;
// "installation-default.json" becomes "<source>/data/installation-default.json".
std::string DataFile(const char* name)
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data/" + name;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// "help" and "--help" must print the same overview, and every verb must have help of its own that
// starts with its usage line and names each of its options.
TEST_F(CliCommandLineTest, EveryVerbHasHelpNamingEachOptionOfItsUsage)
{
    ASSERT_EQ(Run({"help"}), kExitOk);
    const std::string overview = out_;
    EXPECT_EQ(Run({"--help"}), kExitOk);
    EXPECT_EQ(out_, overview);
    EXPECT_TRUE(Has(overview, "man quorfwupdate")) << overview;

    // Matches long option names: two dashes, a lowercase letter or digit, then lowercase letters,
    // digits and dashes. In "--baud RATE" it takes "--baud", and "--no-safety-backup" matches
    // whole.
    const std::regex option(R"(--[a-z0-9][-a-z0-9]*)");
    for (const CliVerb& verb : CliVerbs()) {
        const std::string name(verb.name);
        // Each verb sits on its own overview line, indented two spaces and followed by a space.
        EXPECT_TRUE(Has(overview, "\n  " + name + " ")) << "help does not list " << name;

        ASSERT_EQ(Run({name, "--help"}), kExitOk) << name << err_;
        const std::string help = out_;
        EXPECT_TRUE(err_.empty()) << err_;
        // rfind at position 0 is a prefix test: the help must begin with the usage line.
        EXPECT_EQ(help.rfind("usage: quorfwupdate " + name + ' ', 0), 0u) << help;
        EXPECT_TRUE(Has(help, "Example:\n  quorfwupdate " + name)) << help;
        // Every option of the usage line, and the common ones, on an option line of its own.
        const std::string synopsis(verb.synopsis);
        // The common options are expected even when the synopsis leaves them out; the set drops
        // duplicates the synopsis also names.
        std::set<std::string> names{"--quiet", "--verbose", "--log", "--help"};
        for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end; ++it) {
            names.insert(it->str());
        }
        for (const std::string& expected : names) {
            // An option line is a newline, two spaces, then a short form such as "-q, " or four
            // spaces in its place, then the option, then a space, '[' or '=' and text ending in a
            // word character. "\n  -q, --quiet  Show only the result" passes for --quiet.
            EXPECT_TRUE(std::regex_search(help, std::regex("\n  (-[a-z], |    )" + expected + R"([ \[=][^\n]*\w)")))
                << name << " --help lacks " << expected << "\n"
                << help;
        }
        // The same from either way of asking, even among other options.
        EXPECT_EQ(Run({"help", name}), kExitOk);
        EXPECT_EQ(out_, help);
        // An unknown option does not turn this into a usage error when -h is present, and the verb
        // is still found after -j.
        EXPECT_EQ(Run({"-j", name, "--bogus", "-h"}), kExitOk);
        EXPECT_EQ(out_, help);
    }
    // Asking help for a verb that does not exist is a usage error, not an empty help.
    EXPECT_EQ(Run({"help", "flash"}), kExitUsage);
    EXPECT_TRUE(Has(err_, "unknown command: flash")) << err_;
}

TEST_F(CliCommandLineTest, OptionsMayStandBeforeOrAfterTheVerb)
{
    // The reference output is taken with every option after the verb; each reordering below must
    // give the same bytes.
    ASSERT_EQ(Run({"converters", "--simulate", "--json"}), kExitOk) << err_;
    const std::string expected = out_;
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--json", "converters", "--simulate"},
             {"-j", "--simulate", "converters"},
             {"--simulate", "-j", "converters"},
         }) {
        EXPECT_EQ(Run(words), kExitOk) << words[0] << err_;
        EXPECT_EQ(out_, expected) << words[0];
    }
    // An option's value before the verb is not taken for the verb.
    EXPECT_EQ(Run({"--folder", Folder(), "-j", "packages"}), kExitOk) << err_;
    EXPECT_TRUE(Has(out_, "\"packages\"")) << out_;
    // Options with no verb at all are a usage error.
    EXPECT_EQ(Run({"--json", "--simulate"}), kExitUsage);
    EXPECT_TRUE(Has(err_, "no command given")) << err_;
}

TEST_F(CliCommandLineTest, DoubleDashEndsTheOptions)
{
    // A value that starts with '-' is refused as an option, and taken after "--".
    EXPECT_EQ(Run({"config", "set", "Username", "-anna"}), kExitUsage);
    // The refusal tells the user to put the value after "--".
    EXPECT_TRUE(Has(err_, "goes after --")) << err_;
    // A refused set stores nothing.
    EXPECT_FALSE(settings.Contains(kSettingUsername));
    ASSERT_EQ(Run({"config", "set", "Username", "--", "-v"}), kExitOk) << err_;
    // The setting name is matched without regard to case: "username" reads what "Username" wrote.
    ASSERT_EQ(Run({"config", "get", "username"}), kExitOk);
    EXPECT_EQ(out_, "-v\n");
    // Before "--", -v is the option.
    EXPECT_EQ(Run({"config", "get", "-v", "Username"}), kExitOk);
    EXPECT_EQ(out_, "-v\n");
}

TEST_F(CliCommandLineTest, QuietLeavesOnlyTheResultAndVerboseShowsEveryBusStep)
{
    // Without the safety backup, whose file name differs from run to run.
    ASSERT_EQ(Run({"update", "-y", "--simulate", "--no-safety-backup", "--folder", Folder()}), kExitOk) << err_;
    const std::string result = out_;
    // Not a terminal: plain lines, no bar.
    EXPECT_TRUE(Has(err_, "%  Step 1 of")) << err_;
    EXPECT_FALSE(Has(err_, "[#")) << err_;
    EXPECT_FALSE(Has(err_, "bus: ")) << err_;

    // -q before the verb keeps standard output identical and removes all progress from the error
    // stream.
    ASSERT_EQ(Run({"-q", "update", "-y", "--simulate", "--no-safety-backup", "--folder", Folder()}), kExitOk) << err_;
    EXPECT_EQ(out_, result);
    EXPECT_FALSE(Has(err_, "%")) << err_;
    EXPECT_FALSE(Has(err_, "Step ")) << err_;

    // The first station answers its first identity request busy.
    std::string installation = Read(DataFile("installation-default.json"));
    const std::string noFaults = R"("faults": [])";
    // The assertion guards the replace below: with a position of npos, std::string::replace would
    // throw std::out_of_range.
    ASSERT_NE(installation.find(noFaults), std::string::npos);
    installation.replace(installation.find(noFaults), noFaults.size(),
                         R"("faults": [{"type": "busy", "command": 5, "count": 1}])");
    std::ofstream(root_ / "busy.json") << installation;
    // The "--simulate=FILE" form serves the given installation; the bare --simulate serves the
    // default one.
    ASSERT_EQ(Run({"scan", "--simulate=" + (root_ / "busy.json").string(), "--folder", Folder(), "-v"}), kExitOk)
        << err_;
    // With no ini file in this test, verbose output names the default rate as the source.
    EXPECT_TRUE(Has(err_, "converter sim at 115200 baud (the default)")) << err_;
    // The two bus lines must appear in this order: the busy answer triggers a retry after wait 1,
    // and the answer comes in wait 2. Station ids are eight uppercase hex digits.
    EXPECT_TRUE(std::regex_search(
        err_,
        std::regex(
            R"(\nbus: station 0x[0-9A-F]{8} command 0x05 \(identity\): retry after wait 1 \(busy, continue sent\)\nbus: station 0x[0-9A-F]{8} command 0x05 \(identity\): answered in wait 2\n)")))
        << err_;

    // -q and -v together are refused as contradicting each other.
    EXPECT_EQ(Run({"scan", "-q", "-v", "--simulate"}), kExitUsage);
    EXPECT_TRUE(Has(err_, "contradict")) << err_;
}

TEST_F(CliCommandLineTest, LogFileGetsTheVerboseStreamWhateverTheTerminalShows)
{
    const std::filesystem::path log = root_ / "run.log";
    // -q silences bus lines on the terminal, but the log still gets the full verbose stream.
    ASSERT_EQ(Run({"scan", "--simulate", "--folder", Folder(), "-q", "--log", log.string()}), kExitOk) << err_;
    EXPECT_FALSE(Has(err_, "bus: ")) << err_;
    const std::string first = Read(log);
    // Seconds since the start of the run.
    EXPECT_EQ(first.rfind("[     0.000] run: quorfwupdate scan --simulate", 0), 0u) << first;
    EXPECT_TRUE(Has(first, "] bus: station 0x")) << first;
    EXPECT_TRUE(Has(first, "] exit status 0\n")) << first;
    struct stat status {};
    ASSERT_EQ(::stat(log.c_str(), &status), 0);
    // Only the owner may read and write the log.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A second run appends; it never truncates what a technician collected.
    ASSERT_EQ(Run({"converters", "--simulate", "--log", log.string()}), kExitOk) << err_;
    const std::string both = Read(log);
    // The earlier content must still stand unchanged at the start of the file.
    EXPECT_EQ(both.rfind(first, 0), 0u);
    EXPECT_TRUE(Has(both.substr(first.size()), "run: quorfwupdate converters")) << both;

    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    // A directory, a FIFO and "-" are each refused as log targets, with a message naming --log.
    for (const std::string& target : {root_.Path().string(), (root_ / "fifo").string(), std::string("-")}) {
        EXPECT_EQ(Run({"scan", "--simulate", "--log", target}), kExitUsage) << target;
        EXPECT_TRUE(Has(err_, "--log")) << err_;
    }
}

TEST_F(CliCommandLineTest, ConfigReadsAndWritesTheSettingsTheWindowUses)
{
    const std::filesystem::path folder = root_ / "packages";
    // The ini file holds the baud rate on its first line; the comment line after it must survive
    // every write.
    std::ofstream(Ini()) << "38400\n# kept\n";
    const struct {
        const char* name;
        const char* value;
        const char* reads;  // what get gives afterwards
    } accepted[] = {
        {"Username", "Anna Kovács", "Anna Kovács"},
        {"servicehost", "mirror.example.org:8080", "mirror.example.org:8080"},
        {"SafetyBackup", "0", "0"},
        {"BaudRate", "57600", "57600"},
    };
    // Each accepted value is read back by get under the same spelling it was set with, including
    // the lowercase "servicehost".
    for (const auto& c : accepted) {
        ASSERT_EQ(Run({"config", "set", c.name, c.value}), kExitOk) << c.name << err_;
        ASSERT_EQ(Run({"config", "get", c.name}), kExitOk);
        EXPECT_EQ(out_, std::string(c.reads) + "\n") << c.name;
    }
    EXPECT_EQ(settings.ReadString(kSettingServiceHost, ""), "mirror.example.org:8080");
    // BaudRate goes to the ini file, not the settings store: only the first line changes and "#
    // kept" stays.
    EXPECT_EQ(Read(Ini()), "57600\n# kept\n");
    ASSERT_EQ(Run({"config", "set", "Path", folder.string() + "/./"}), kExitOk) << err_;
    // The path is normalised: "/./" collapses to "/" and the trailing slash is kept.
    EXPECT_EQ(settings.ReadString(kSettingPath, ""), folder.string() + "/");

    // Among the refusals: a folder that does not exist, a newline, 65 characters, a port above
    // 65535, a value that is not 0 or 1, rates that are refused, an unknown key, a missing value
    // and an unknown subcommand.
    const std::vector<std::vector<std::string>> refused = {
        {"config", "set", "Path", (root_ / "missing").string()},
        {"config", "set", "Username", "two\nlines"},
        {"config", "set", "Username", std::string(65, 'a')},
        {"config", "set", "ServiceHost", "host:99999"},
        {"config", "set", "SafetyBackup", "yes"},
        {"config", "set", "BaudRate", "4800"},
        {"config", "set", "BaudRate", "57600x"},
        {"config", "set", "Colour", "red"},
        {"config", "set", "Username"},
        {"config", "remove", "Username"},
    };
    ASSERT_EQ(Run({"config", "list"}), kExitOk);
    const std::string before = out_;
    EXPECT_TRUE(Has(before, "BaudRate=57600\n")) << before;
    // Every refusal exits with the usage status and says why on the error stream.
    for (const auto& words : refused) {
        EXPECT_EQ(Run(words), kExitUsage) << words.back();
        EXPECT_FALSE(err_.empty());
    }
    ASSERT_EQ(Run({"config", "list"}), kExitOk);
    // None of the refusals changed a setting or the ini file.
    EXPECT_EQ(out_, before);
    EXPECT_EQ(Read(Ini()), "57600\n# kept\n");
}

TEST_F(CliCommandLineTest, BaudOptionOverridesTheIniForOneRun)
{
    std::ofstream(Ini()) << "38400\n";
    ASSERT_EQ(Run({"scan", "--simulate", "--folder", Folder(), "-v"}), kExitOk) << err_;
    // Verbose output names where the rate came from; here that is the ini file's path.
    EXPECT_TRUE(Has(err_, "at 38400 baud (from " + Ini().string() + ")")) << err_;
    ASSERT_EQ(Run({"scan", "--simulate", "--folder", Folder(), "-v", "--baud", "57600"}), kExitOk) << err_;
    EXPECT_TRUE(Has(err_, "at 57600 baud (from --baud)")) << err_;
    // --baud applies to this run only and leaves the ini file as it was.
    EXPECT_EQ(Read(Ini()), "38400\n");
    // Each of these is refused with the same message: a rate that is refused, a word, an empty
    // value and a rate too large.
    for (const char* rate : {"4800", "fast", "", "4000001"}) {
        EXPECT_EQ(Run({"scan", "--simulate", "--baud", rate}), kExitUsage) << rate;
        EXPECT_TRUE(Has(err_, "--baud needs a rate")) << err_;
    }
}

}  // namespace
}  // namespace quorfw::test
