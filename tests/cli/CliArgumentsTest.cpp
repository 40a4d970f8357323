/*
 * Tests ParseCliArguments, which takes a list of words and a bitmask of the options the calling
 * verb allows, and returns either filled CliArguments or an error text. The cases cover joined
 * "=value" and separate-word values, a --simulate whose file is optional, --package read as an
 * index or a file name, short flags, the "--" end of options, and the command lines it must
 * refuse. The error is checked only by substring.
 */
#include <gtest/gtest.h>

#include <optional>

#include "cli/CliArguments.h"

namespace quorfw {
namespace {

// Each verb passes its own mask; the update mask differs from the scan one only by --package,
// which is why "--package" under the scan mask is refused as unknown.
constexpr unsigned kScanOptions = kCliOptionJson | kCliOptionSimulate | kCliOptionFolder | kCliOptionConverter;
constexpr unsigned kUpdateOptions = kScanOptions | kCliOptionPackage;

TEST(CliArguments, ReadsEveryOptionForm)
{
    // Joined and separate values are mixed on purpose; the package value "2" is a plain number, so
    // it lands in packageIndex rather than packageFile.
    const auto parsed = ParseCliArguments({"--json", "--simulate=inst.json", "--folder", "/pkgs",
                                           "--converter=tty:/dev/pts/3", "--package", "2"},
                                          kUpdateOptions);
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    const CliArguments& a = *parsed.arguments;
    EXPECT_TRUE(a.json);
    EXPECT_TRUE(a.simulate);
    EXPECT_EQ(a.simulationFile, "inst.json");
    EXPECT_EQ(a.folder, "/pkgs");
    EXPECT_EQ(a.converter, "tty:/dev/pts/3");
    EXPECT_EQ(a.packageIndex, 2);
}

TEST(CliArguments, SimulateWithoutFileLeavesNextWordAlone)
{
    // --simulate takes a file only when joined by '=', so the following "--folder=/x" is read as
    // an option of its own, not as the simulation file.
    const auto parsed = ParseCliArguments({"--simulate", "--folder=/x"}, kScanOptions);
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    EXPECT_TRUE(parsed.arguments->simulate);
    EXPECT_TRUE(parsed.arguments->simulationFile.empty());
    EXPECT_EQ(parsed.arguments->folder, "/x");
    EXPECT_FALSE(parsed.arguments->json);
    EXPECT_FALSE(parsed.arguments->packageIndex);
}

// --package takes an index into the verb's list, or else a package file name; a value
// that is no index (a negative or overlong number too) is taken as a file name.
TEST(CliArguments, PackageIsAnIndexOrAFileName)
{
    // Every case expects exactly one of index and file to be set: "-1" is negative and
    // "99999999999" is too long for an index, so both are kept as file names.
    const struct {
        const char* value;
        std::optional<int> index;
        std::optional<std::string> file;
    } cases[] = {
        {"0", 0, std::nullopt},
        {"12", 12, std::nullopt},
        {"All 2.4.qup", std::nullopt, "All 2.4.qup"},
        {"/srv/packages/a.qup", std::nullopt, "/srv/packages/a.qup"},
        {"-1", std::nullopt, "-1"},
        {"99999999999", std::nullopt, "99999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = ParseCliArguments({"--package", c.value}, kUpdateOptions);
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        EXPECT_EQ(parsed.arguments->packageIndex, c.index);
        EXPECT_EQ(parsed.arguments->packageFile, c.file);
    }
}

// Short flags alone or joined; "-" and, after "--", any word are files, never options;
// a value that starts with '-' stays the option's value.
TEST(CliArguments, ShortFlagsFilesAndTheEndOfOptions)
{
    // "-jy" splits into -j and -y; after the first "--", even "-v" or a second "--" is the file
    // word.
    const struct {
        std::vector<std::string> words;
        bool json, yes, quiet, verbose;
        std::string file;
    } cases[] = {
        {{"-jy", "-q", "f"}, true, true, true, false, "f"},
        {{"-v", "--yes", "-"}, false, true, false, true, "-"},
        {{"--json", "--", "-v"}, true, false, false, false, "-v"},
        {{"--", "--"}, false, false, false, false, "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        const auto parsed = ParseCliArguments(c.words, kScanOptions | kCliOptionYes | kCliOptionFile);
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        const CliArguments& a = *parsed.arguments;
        EXPECT_EQ(a.json, c.json);
        EXPECT_EQ(a.yes, c.yes);
        EXPECT_EQ(a.quiet, c.quiet);
        EXPECT_EQ(a.verbose, c.verbose);
        EXPECT_EQ(a.file, c.file);
    }
    // The word "-5" right after --oem-code is that option's value, not a short flag, while the
    // later "-j" is still read as a flag.
    const auto wiegand = ParseCliArguments({"--oem-code", "-5", "-j"}, kCliOptionWiegand | kCliOptionJson);
    ASSERT_TRUE(wiegand.arguments) << wiegand.error;
    ASSERT_EQ(wiegand.arguments->settings.size(), 1u);
    EXPECT_EQ(wiegand.arguments->settings[0].value, "-5");
    EXPECT_TRUE(wiegand.arguments->json);
}

TEST(CliArguments, RefusesBadCommandLines)
{
    // Each case must leave arguments empty and an error containing errorPart, so the rest of each
    // message may be reworded freely.
    const struct {
        std::vector<std::string> words;
        unsigned allowed;
        const char* errorPart;
    } cases[] = {
        {{"--package", "1"}, kScanOptions, "unknown option: --package"},
        {{"--shout"}, kUpdateOptions, "unknown option"},
        {{"-jx"}, kUpdateOptions, "unknown option: -jx"},
        {{"-x"}, kUpdateOptions | kCliOptionFile, "a file whose name starts with '-' goes after --"},
        {{"-q", "--verbose"}, kUpdateOptions, "contradict"},
        {{"--log", "-"}, kUpdateOptions, "--log needs a file"},
        {{"-v=1"}, kUpdateOptions, "unknown option"},
        {{"--", "a", "-b"}, kCliOptionFile, "more than one file given: -b"},
        {{"scan"}, kUpdateOptions, "unknown option: scan"},
        {{"--folder"}, kScanOptions, "needs a value"},
        {{"--folder="}, kScanOptions, "needs a folder"},
        {{"--converter", ""}, kScanOptions, "needs a converter"},
        {{"--simulate="}, kScanOptions, "needs a file"},
        {{"--json=yes"}, kScanOptions, "takes no value"},
        {{"--json", "--json"}, kScanOptions, "twice"},
        {{"--package="}, kUpdateOptions, "needs an index (0, 1, ...) or a package file name"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCliArguments(c.words, c.allowed);
        EXPECT_FALSE(parsed.arguments) << c.errorPart;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace quorfw
