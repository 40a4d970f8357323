/*
 * Tests most verbs of the command line in process through RunCliVerb, on a virtual clock, with an
 * in-memory settings store and a scratch folder holding the packages and a home. Run builds a
 * CliContext for each call: stdout and stderr go to string streams cleared first, HOME is the only
 * environment variable answered, and the hub factory registers a simulated converter only while
 * simulatedHardware is set, so a bus is otherwise reached only through --simulate or an
 * installation file. Assertions read exit codes, text or NDJSON lines, files left in the folder,
 * and the site book through the history and installations verbs. EventShapes checks every JSON
 * line against the events description in the source tree, and a last test checks that the manual
 * page names every member of that description.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <iterator>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/MemorySettingsStore.h"
#include "base/SettingsStore.h"
#include "base/UiStringIds.h"
#include "cli/CliVerbs.h"
#include "packages/PackageFolder.h"
#include "bus/ConverterHub.h"
#include "base/Clock.h"
#include "sim/StrictJson.h"
#include "tests/support/SimulatedInstallationFixture.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/service/ServiceTestSupport.h"
#include "base/LocalDateTime.h"
#include "base/Sha256.h"
#include "serviceformats/UpdateReport.h"

namespace quorfw::test {
namespace {

using Json = nlohmann::ordered_json;

// A file under data/ of the source folder named by QUORFW_SOURCE_DIR, or under ./data when the
// variable is unset.
std::string DataFile(const char* name)
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data/" + name;
}

// Counts overlapping occurrences too, since each search resumes one past the last match: "aa" in
// "aaa" counts 2.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The verbs run in process on a virtual clock, without hardware converters.
class CliVerbsTest : public testing::Test {
protected:
    // The English texts are loaded once; the messages compared below with LoadUiString or
    // FormatUiString come from them.
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    void SetUp() override
    {
        (void)root_.Folder("packages");
        (void)root_.Folder("home");
    }

    // Builds a package from manifest text, with the scratch root as the builder's folder, and
    // writes it into the package folder; a failed build fails with the builder's message.
    void AddPackage(const std::string& fileName, const std::string& manifest)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(BuildPackageFromManifest(manifest, root_.Path(), false, bytes, error)) << error;
        WriteFile(fileName, std::string(bytes.begin(), bytes.end()));
    }

    // Written in binary, so any bytes are kept as given; an existing file is replaced.
    void WriteFile(const std::string& fileName, const std::string& bytes)
    {
        std::ofstream file(root_ / "packages" / fileName, std::ios::binary);
        file << bytes;
    }

    // terminalAnswer: a person at a terminal answers the verb's question with it.
    int Run(std::vector<std::string> words, const std::optional<std::string>& terminalAnswer = std::nullopt)
    {
        // Cleared so that Out and Err hold only this call's text.
        out_.str({});
        err_.str({});
        // With no answer stdin is empty and the verb is told there is no terminal; an answer, even
        // an empty one, stands for a person at a terminal.
        std::istringstream in(terminalAnswer.value_or(""));
        const std::string home = (root_ / "home").string();
        CliContext context{
            out_,
            err_,
            settings,
            [home](const char* name) -> std::optional<std::string> {
                // Every other variable reads as unset, so what the verbs keep under the home, such
                // as the site book and the backup store, lands in the scratch home.
                if (std::string_view(name) == "HOME") {
                    return home;
                }
                return std::nullopt;
            },
            clock,
            root_ / "quorFWupdate.ini",
            [this](Clock& hubClock) {
                auto hub = std::make_unique<ConverterHub>();
                // Registered as a machine's converter with the hub's clock, so it is listed as
                // "sim" without --simulate.
                if (simulatedHardware) {
                    // Stands in for a machine's converter, listed without --simulate.
                    (void)hub->Register(ConverterHub::Kind::Simulated, std::make_unique<SimConverter>(hubClock));
                }
                return hub;
            },
            false,
            &in,
            terminalAnswer.has_value(),
        };
        // The verb's exit code.
        return RunCliVerb(words, context);
    }

    [[nodiscard]] std::string Folder() const { return (root_ / "packages").string(); }
    [[nodiscard]] std::string Out() const { return out_.str(); }
    [[nodiscard]] std::string Err() const { return err_.str(); }

    // A line StrictJson refuses is a non-fatal failure with the parser's reason and the text; an
    // empty value is returned so the test goes on.
    static Json ParseJson(const std::string& text)
    {
        JsonError error;
        auto value = StrictJson::Parse(text, error);
        EXPECT_TRUE(value) << error.ToText() << "\n" << text;
        return value ? *value : Json{};
    }

    // "<missing>" for an absent or non-string member, so a comparison fails naming it instead of
    // throwing.
    static std::string StringAt(const Json& object, const char* key)
    {
        return object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                               : std::string("<missing>");
    }

    // One clock for every Run of a test, so time advanced between verbs shows in what later verbs
    // record.
    VirtualClock clock;
    MemorySettingsStore settings;
    // Set by a test to have the hub offer a simulated converter as if one were plugged in.
    bool simulatedHardware = false;

private:
    ScratchFolder root_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CliVerbsTest, UsageErrorsExitWithTwoAndSayWhy)
{
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{}, "usage:"},
        {{"flash"}, "unknown command: flash"},
        {{"scan", "--package", "1"}, "unknown option: --package"},
        {{"scan", "--simulate", "--converter", "nope"}, "unknown converter: nope (connected: sim)"},
        {{"packages", "--folder", "/nonexistent/quorfw"}, "package folder not found: /nonexistent/quorfw"},
        {{"scan", "--simulate=/nonexistent/inst.json"}, "cannot read the installation /nonexistent/inst.json"},
        {{"history", "--since", "yesterday"}, "--since needs a date"},
        {{"history", "--since", "2026-02-30"}, "--since needs a date"},
        {{"history", "--kind", "flash"}, "unknown --kind flash"},
        {{"installations", "--unit", "1"}, "unknown option: --unit"},
        // The visit's report file is checked before the bus is touched.
        {{"service", "--simulate", "--yes", "--report", "visit.txt"}, "a .pdf or .html file, not visit.txt"},
        {{"service", "--simulate", "--yes", "--report", "-"}, "a .pdf or .html file, not -"},
        {{"service", "--simulate", "--yes", "--report", "/"}, "--report: "},
    };
    // Each case must exit with the usage code and say why on stderr.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.words), kExitUsage) << c.says;
        EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
    }
}

TEST_F(CliVerbsTest, NoConverterWithoutSimulationFails)
{
    // No --simulate and no simulated hardware: the hub offers nothing, and the scan fails instead
    // of being a usage error.
    EXPECT_EQ(Run({"scan", "--folder", Folder()}), kExitFailed);
    EXPECT_NE(Err().find("no bus converter found"), std::string::npos) << Err();
}

TEST_F(CliVerbsTest, ConvertersListsTheSimulation)
{
    // The simulation is the only converter listed, and it can be opened.
    EXPECT_EQ(Run({"converters", "--simulate", "--json"}), kExitOk);
    const Json listing = ParseJson(Out());
    ASSERT_TRUE(listing.contains("converters"));
    ASSERT_EQ(listing["converters"].size(), 1u);
    EXPECT_EQ(listing["converters"][0]["id"], "sim");
    EXPECT_EQ(listing["converters"][0]["kind"], "sim");
    EXPECT_EQ(listing["converters"][0]["canOpen"], true);
}

TEST_F(CliVerbsTest, PackagesNamesUnreadableFiles)
{
    AddPackage("good.qup", InstallationManifest(PackageVersions{}, "Good"));
    // Unreadable, though its upper-case extension gets it read as a package: it is named on stderr
    // and left out of the listing.
    WriteFile("broken.QUP", "not a package");
    EXPECT_EQ(Run({"packages", "--folder", Folder(), "--json"}), kExitOk);
    const Json listing = ParseJson(Out());
    ASSERT_TRUE(listing.contains("packages") && listing["packages"].is_array());
    ASSERT_EQ(listing["packages"].size(), 1u);
    const Json& good = listing["packages"][0];
    EXPECT_EQ(StringAt(good, "file"), "good.qup");
    EXPECT_EQ(StringAt(good, "name"), "Good");
    ASSERT_TRUE(good.contains("articles"));
    EXPECT_EQ(good["articles"].size(), 4u);
    ASSERT_TRUE(good.contains("versions"));
    EXPECT_EQ(good["versions"].size(), 4u);
    EXPECT_NE(Err().find("broken.QUP"), std::string::npos) << Err();
}

TEST_F(CliVerbsTest, JsonOutputKeepsMemberOrderAndReplacesBytesThatAreNotUtf8)
{
    // A file name is whatever bytes the file system holds; the line must stay valid JSON.
    AddPackage(
        "b\xFF"
        "d.qup",
        InstallationManifest(PackageVersions{}, "Good"));
    ASSERT_EQ(Run({"packages", "--folder", Folder(), "--json"}), kExitOk) << Err();
    const std::string out = Out();
    // The only newline is the last character: a single result line.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    // The output's tail as exact text: the bad byte becomes U+FFFD (EF BF BD) and the members come
    // in this order.
    const std::string tail = R"(","packages":[{"index":0,"file":"b)"
                             "\xEF\xBF\xBD"
                             R"(d.qup","title":"Good title",)"
                             R"("name":"Good","articles":["100301","200501","200601","300701"],"versions":[)"
                             R"({"section":0,"version":"3.0.4.20"},{"section":3,"version":"6.4.10.0"},)"
                             R"({"section":7,"version":"2.5.4.0"},{"section":12,"version":"1.2.1.0"}]}]})"
                             "\n";
    EXPECT_EQ(out.rfind(R"({"event":"result","schema":1,"ok":true,"folder":")", 0), 0u) << out;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // Parsed, the name also holds the replacement character.
    EXPECT_EQ(ParseJson(out)["packages"][0]["file"],
              "b\xEF\xBF\xBD"
              "d.qup");
}

TEST_F(CliVerbsTest, ScanJsonDescribesTheInstallation)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The built-in installation: the unit and three modules, with the one package in the folder.
    ASSERT_EQ(Run({"scan", "--simulate", "--folder", Folder(), "--json"}), kExitOk) << Err();
    const Json scan = ParseJson(Out());
    EXPECT_EQ(scan.value("ok", false), true);
    ASSERT_TRUE(scan.contains("unit") && scan["unit"].is_object());
    const Json& unit = scan["unit"];
    EXPECT_EQ(StringAt(unit, "serial"), "10030100001234");
    EXPECT_EQ(StringAt(unit, "address"), "0x21000001");
    EXPECT_EQ(StringAt(unit, "version"), "2.5.3.10");
    EXPECT_EQ(StringAt(unit, "available"), "2.5.4.0");
    ASSERT_TRUE(scan.contains("modules") && scan["modules"].is_array());
    ASSERT_EQ(scan["modules"].size(), 3u);
    // Slot 2 holds a station of type 7, and the package offers it an update.
    const Json& keypad = scan["modules"][2];
    EXPECT_EQ(keypad.value("slot", -1), 2);
    EXPECT_EQ(keypad.value("type", -1), 7);
    EXPECT_EQ(keypad.value("offered", false), true);
    EXPECT_EQ(StringAt(keypad, "state"), LoadUiString(kTextUpdateOffered));
    EXPECT_EQ(scan.value("packages", Json::array()).size(), 1u);
    // The index of the one package, chosen for the update.
    EXPECT_EQ(scan.value("selected", -1), 0);
}

// A technician scans before any package is there: every station the scan found is listed,
// and the run ends with "nothing to do" because no package fits.
TEST_F(CliVerbsTest, StationsAreListedWhenNoPackageFits)
{
    const std::vector<std::string> serials = {"10030100001234", "20050100005678", "20060100009012", "30070100003456"};
    // The verb's name is the text before the first space; "--yes" is appended when the string
    // holds it.
    for (const std::string verb : {"scan", "update --yes"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> words = {verb.substr(0, verb.find(' ')), "--simulate", "--folder", Folder()};
        if (verb.find("--yes") != std::string::npos) {
            words.emplace_back("--yes");
        }
        // No package in the folder: nothing to do, yet every station found is printed.
        EXPECT_EQ(Run(words), kExitNothingToDo) << Err();
        for (const std::string& serial : serials) {
            EXPECT_NE(Out().find(serial), std::string::npos) << Out();
        }
        // The text table's row for slot 2, with its columns as printed.
        EXPECT_NE(Out().find("2     0x80345678  7     30070100003456  1.2.0.5"), std::string::npos) << Out();
        EXPECT_NE(Out().find("No package fits every station found."), std::string::npos);

        // The same run again with --json.
        words.emplace_back("--json");
        ASSERT_EQ(Run(words), kExitNothingToDo) << Err();
        std::istringstream lines(Out());
        std::string line;
        std::string last;
        while (std::getline(lines, line)) {
            last = line;
        }
        // Parsed without exceptions: a line that is not JSON becomes a discarded value, and the
        // is_object check fails.
        const nlohmann::json result = nlohmann::json::parse(last, nullptr, false);
        ASSERT_TRUE(result.is_object()) << last;
        EXPECT_EQ(result.value("ok", true), false);
        ASSERT_TRUE(result["unit"].is_object()) << last;
        EXPECT_EQ(result["unit"].value("serial", ""), serials[0]);
        EXPECT_EQ(result["unit"].value("type", 0), 3);
        const nlohmann::json& modules = result["modules"];
        ASSERT_TRUE(modules.is_array()) << last;
        ASSERT_EQ(modules.size(), 3u) << last;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(modules[i].value("slot", -1), static_cast<int>(i));
            EXPECT_EQ(modules[i].value("serial", ""), serials[i + 1]);
            // No module is offered while no package fits.
            EXPECT_EQ(modules[i].value("offered", true), false);
        }
        EXPECT_EQ(modules[1].value("address", ""), "0x50234567");
        EXPECT_EQ(modules[1].value("version", ""), "3.0.4.19");
        EXPECT_EQ(modules[2].value("type", 0), 7);
        EXPECT_TRUE(result["packages"].empty());
    }
}

TEST_F(CliVerbsTest, UpdateJsonStreamsEventsAndEndsWithCheckedRows)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // A whole update with the one package, streamed as events.
    ASSERT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder(), "--json"}), kExitOk) << Err();
    std::istringstream lines(Out());
    std::string line;
    std::vector<Json> events;
    while (std::getline(lines, line)) {
        events.push_back(ParseJson(line));
        if (StringAt(events.back(), "event") == "steps") {
            // A steps line starts with event, schema and done, in this order.
            EXPECT_EQ(line.rfind(R"({"event":"steps","schema":1,"done":)", 0), 0u) << line;
        }
    }
    ASSERT_FALSE(events.empty());
    int steps = 0;
    int logs = 0;
    for (const Json& event : events) {
        const std::string kind = StringAt(event, "event");
        steps += kind == "steps" ? 1 : 0;
        logs += kind == "log" ? 1 : 0;
    }
    EXPECT_GT(steps, 0);
    EXPECT_GT(logs, 0);
    const Json& result = events.back();
    EXPECT_EQ(StringAt(result, "event"), "result");
    EXPECT_EQ(result.value("ok", false), true);
    // The result's modules show the versions read back and each one's restart check.
    ASSERT_TRUE(result.contains("modules") && !result["modules"].empty());
    const Json& scanner = result["modules"][0];
    EXPECT_EQ(StringAt(scanner, "version"), "6.4.10.0");  // read back after the restart
    EXPECT_EQ(StringAt(scanner, "restart"), "verified");
    // Four stations programmed, all four verified.
    EXPECT_EQ(result.value("updated", -1), 4);
    EXPECT_EQ(result.value("verified", -1), 4);
}

// Exit 0 only when every programmed station is verified; the result names the others. In
// installation-outcomes.json scanner 5 refuses its settings, scanner 6 restarts only after
// the wait and the keypad keeps its old firmware.
TEST_F(CliVerbsTest, UpdateExitsZeroOnlyWhenEveryProgrammedStationIsVerified)
{
    const struct {
        const char* installation;
        int exit;
        int verified;
        std::vector<std::string> notConfirmed;
        std::vector<std::string> otherVersion;
    } cases[] = {
        {"installation-default.json", kExitOk, 4, {}, {}},
        {"installation-outcomes.json", kExitFailed, 1, {"20050100005678"}, {"20060100009012", "30070100003456"}},
    };
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installation);
        // The report is removed so each case counts only its own lines.
        std::filesystem::remove(Folder() + "/UpdateLog-Report.txt");
        const std::string simulate = "--simulate=" + DataFile(c.installation);
        ASSERT_EQ(Run({"update", "--yes", simulate, "--folder", Folder(), "--json"}), c.exit) << Err();
        const std::string out = Out();
        // The last line: rfind starts before the trailing newline. For "a\nb\n" (size 4) the
        // search from 2 finds 1, and the substring from 2 is "b\n".
        const Json result = ParseJson(out.substr(out.rfind('\n', out.size() - 2) + 1));
        // ok is true only with exit 0.
        EXPECT_EQ(result.value("ok", true), c.exit == kExitOk);
        EXPECT_EQ(result.value("updated", -1), 4);
        EXPECT_EQ(result.value("verified", -1), c.verified);
        EXPECT_EQ(result.value("notConfirmed", Json::array()), Json(c.notConfirmed));
        EXPECT_EQ(result.value("otherVersion", Json::array()), Json(c.otherVersion));
        // Success is claimed, and a report line written, only for what was verified.
        EXPECT_EQ(out.find("completed successfully") != std::string::npos, c.exit == kExitOk);
        std::ifstream report(Folder() + "/UpdateLog-Report.txt");
        const std::string lines((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        // One FirmwareUpdated line per verified station, none for the others.
        EXPECT_EQ(Count(lines, "<FirmwareUpdated"), static_cast<std::size_t>(c.verified)) << lines;
        for (const auto* unverified : {&c.notConfirmed, &c.otherVersion}) {
            for (const std::string& serial : *unverified) {
                // An unverified serial never reaches the report, and the closing text names it
                // followed by " (".
                EXPECT_EQ(lines.find(serial), std::string::npos) << serial;
                EXPECT_NE(out.find(serial + " ("), std::string::npos) << "the end message names " << serial;
            }
        }
    }
}

// The site book's verbs read back what the operations recorded (in the scratch home).
TEST_F(CliVerbsTest, InstallationsAndHistoryReadTheSiteBook)
{
    ASSERT_EQ(Run({"installations", "--json"}), kExitOk) << Err();
    EXPECT_TRUE(ParseJson(Out())["installations"].empty());  // no book yet: nothing, and no error

    // The user name setting is recorded as the technician of the update.
    ASSERT_TRUE(settings.WriteString(kSettingUsername, "Ann"));
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    ASSERT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder()}), kExitOk) << Err();
    // An hour later, so the --since filter below separates the backup from the update's
    // operations.
    clock.AdvanceMs(3'600'000);
    const std::string backup = (std::filesystem::path(Folder()) / "unit.bin").string();
    // A backup in a separate run, with its file in the package folder.
    ASSERT_EQ(Run({"backup", backup, "--simulate", "--folder", Folder()}), kExitOk) << Err();

    ASSERT_EQ(Run({"installations", "--json"}), kExitOk) << Err();
    const Json listed = ParseJson(Out());
    ASSERT_EQ(listed["installations"].size(), 1u) << Out();
    // One installation, keyed by the unit, with its four stations as the update left them.
    const Json& site = listed["installations"][0];
    EXPECT_EQ(StringAt(site, "unit"), "10030100001234");
    EXPECT_EQ(site.value("unitType", 0), 3);
    ASSERT_EQ(site["stations"].size(), 4u);
    EXPECT_EQ(StringAt(site["stations"][1], "version"), "6.4.10.0");  // as the update left it
    EXPECT_EQ(StringAt(site["lastUpdate"], "outcome"), "verified");
    EXPECT_EQ(StringAt(site["lastUpdate"], "technician"), "Ann");
    const Json& lastBackup = site["lastBackup"];
    EXPECT_EQ(StringAt(lastBackup, "path"), backup);
    // The book keeps the backup file's SHA-256, which must match the file, and finds the file
    // intact.
    EXPECT_EQ(StringAt(lastBackup, "sha256"), FileSha256Hex(backup).value_or("?"));
    EXPECT_EQ(lastBackup.value("fileIntact", false), true);
    EXPECT_GT(lastBackup.value("users", 0), 0);

    ASSERT_EQ(Run({"history", "--json", "--unit", "10030100001234"}), kExitOk) << Err();
    const Json history = ParseJson(Out())["operations"];
    // Four operations: the backup, the update's safety backup, the update and the scan it begins
    // with.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(StringAt(history[0], "kind"), "backup");  // newest first
    // The update's safety backup, begun after the update itself.
    EXPECT_EQ(StringAt(history[1], "kind"), "backup");
    EXPECT_NE(StringAt(history[1]["file"], "path").find("-before-update.bin"), std::string::npos) << history[1].dump();
    EXPECT_EQ(StringAt(history[1]["file"], "takenBefore"), "update");
    EXPECT_EQ(StringAt(history[3], "kind"), "scan");  // the update verb scans first
    const Json& update = history[2];
    EXPECT_EQ(StringAt(update, "kind"), "update");
    EXPECT_EQ(StringAt(update, "start").substr(0, 14), "2026-05-28T20:");  // the virtual clock's day, in UTC
    EXPECT_EQ(StringAt(update, "start").back(), 'Z');
    EXPECT_EQ(StringAt(update["package"], "file"), "all.qup");
    ASSERT_EQ(update["updates"].size(), 4u);
    // The unit's row of the update, with its version before and after.
    EXPECT_EQ(StringAt(update["updates"][0], "slot"), "unit");
    EXPECT_EQ(StringAt(update["updates"][0], "before"), "2.5.3.10");
    EXPECT_EQ(StringAt(update["updates"][0], "after"), "2.5.4.0");

    const struct {
        std::vector<std::string> filters;
        std::size_t operations;
    } filters[] = {
        {{"--kind", "update"}, 1},
        {{"--since", "2026-05-28T21:00:00Z"}, 1},
        {{"--since", "2099-01-01"}, 0},
        {{"--unit", "nobody"}, 0},
    };
    // Each filter alone: by kind, from a time between the update and the backup, from a later
    // time, and for an unknown unit.
    for (const auto& f : filters) {
        std::vector<std::string> words = {"history", "--json"};
        words.insert(words.end(), f.filters.begin(), f.filters.end());
        ASSERT_EQ(Run(words), kExitOk) << Err();
        EXPECT_EQ(ParseJson(Out())["operations"].size(), f.operations) << f.filters.back();
    }
}

// A visit (an update, a backup and a Wiegand change) as the customer gets it: the HTML page
// and the PDF (read back through pdftotext) name the same facts. The Wiegand installation's
// unit comes back updated; for the backup a finger scanner joins it, holding the users'
// templates (it would have been offered no update): one unit, one day, two installation files.
TEST_F(CliVerbsTest, ServiceReportNamesTheVisitInHtmlAndPdf)
{
    // Angle brackets in the name: the HTML must escape them and the PDF show them as typed.
    ASSERT_TRUE(settings.WriteString(kSettingUsername, "Ann <Tech>"));
    // The settings' path points into the package folder.
    ASSERT_TRUE(settings.WriteString(kSettingPath, Folder() + "/"));
    const auto readJson = [](const std::string& file) {
        std::ifstream in(file);
        return Json::parse(in);
    };
    // Writes the installation into the package folder and gives the --simulate option naming it.
    const auto simulation = [this](const char* name, const Json& installation) {
        const std::filesystem::path file = std::filesystem::path(Folder()) / name;
        std::ofstream(file) << installation.dump();
        return "--simulate=" + file.string();
    };
    Json installation = readJson(DataFile("installation-wiegand.json"));
    // The unit reports the package's version after its restart, so the update is verified.
    installation["unit"]["versionAfterUpdate"] = "2.6.1.0";
    const std::string unitAlone = simulation("unit.json", installation);
    // The same unit with the default installation's first module added and a store of 7 users with
    // 2 templates each.
    installation["modules"] = {readJson(DataFile("installation-default.json"))["modules"][0]};
    installation["store"] = {
        {"generate", {{"users", 7}, {"templatesPerUser", 2}, {"templateBytes", 400}, {"seed", 3}}}};
    const std::string withScanner = simulation("scanner.json", installation);
    const std::string unit = "10090100004321";

    // A package for the unit alone, with its own type section, firmware and settings sections.
    AddPackage("unit.qup",
               "format = 7\nkey = 0x3C5A9E70\nheader = long\ntitle = Unit title\nname = Unit\n"
               "articles = 100901\n[type 9]\nversion = 2.6.1.0\nwrap = composite\n"
               "data = generate firmware size=6K seed=31\ndata2 = generate firmware size=1K seed=32\n"
               "[section 4]\ndata = generate settings seed=4\n[section 5]\ndata = generate settings seed=5\n");
    // The update sees the unit alone; the backup and the Wiegand change see it with the scanner,
    // under the same unit serial.
    ASSERT_EQ(Run({"update", "--yes", unitAlone, "--folder", Folder()}), kExitOk) << Out() << Err();
    const std::string backup = (std::filesystem::path(Folder()) / "unit.bin").string();
    ASSERT_EQ(Run({"backup", backup, withScanner, "--folder", Folder()}), kExitOk) << Err();
    // Facility code 77 replaces the installation's value.
    ASSERT_EQ(Run({"wiegand", "--yes", withScanner, "--facility-code", "77"}), kExitOk) << Err();
    const std::string sha = FileSha256Hex(backup).value_or("?");
    ASSERT_EQ(Run({"history", "--json", "--unit", unit}), kExitOk) << Err();
    const Json history = ParseJson(Out())["operations"];
    const auto ofKind = [&history](const char* kind) {
        const auto found = std::find_if(history.begin(), history.end(),
                                        [kind](const Json& entry) { return StringAt(entry, "kind") == kind; });
        return found != history.end() ? *found : Json::object();
    };
    // The user count the book recorded for the backup, compared with the report's below.
    const int users = ofKind("backup")["file"].value("users", -1);
    ASSERT_GT(users, 0);
    ASSERT_TRUE(ofKind("wiegand").contains("wiegand"));

    // Every station the update programmed, before and after.
    const struct {
        const char* station;
        const char* serial;
        const char* before;
        const char* after;
    } stations[] = {
        {"Control unit", "10090100004321", "2.6.0.3", "2.6.1.0"},
    };
    // One row of the update per station listed below.
    ASSERT_EQ(ofKind("update")["updates"].size(), std::size(stations));

    const std::filesystem::path html = std::filesystem::path(Folder()) / "visit.html";
    ASSERT_EQ(Run({"service-report", "--unit", unit, "--out", html.string(), "--json"}), kExitOk) << Err();
    const Json json = ParseJson(Out());
    EXPECT_EQ(StringAt(json, "file"), html.string());
    EXPECT_EQ(StringAt(json, "unit"), unit);
    EXPECT_EQ(StringAt(json, "visit"), "2026-05-28");        // the virtual clock's day
    // All of the unit's operations fall on the one day.
    EXPECT_EQ(json.value("operations", 0), history.size());  // all of them on one day
    // The report is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(html).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(html);
    // The cells without their attributes: what they say, in order.
    const std::string page =
        std::regex_replace(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                           std::regex("<td [^>]*>"), "<td>");
    // The facility code before and after, the backup's hash, the user count as a cell of its own,
    // the escaped technician and the Wiegand acknowledgement.
    std::vector<std::string> cells = {"<td>Facility code</td><td>123</td><td>77</td>", sha,
                                      "</td><td>" + std::to_string(users) + "</td>", "Ann &lt;Tech&gt;",
                                      "The unit acknowledged the new values."};
    for (const auto& s : stations) {
        cells.push_back(std::string("<td>") + s.station + "</td><td>" + s.serial + "</td><td>" + s.before +
                        "</td><td>" + s.after + "</td><td>verified</td>");
    }
    for (const std::string& cell : cells) {
        EXPECT_NE(page.find(cell), std::string::npos) << cell << "\n" << page;
    }

    const std::filesystem::path pdf = std::filesystem::path(Folder()) / "visit.pdf";
    // The same report as PDF, chosen with --last instead of a day.
    ASSERT_EQ(Run({"service-report", "--unit", unit, "--last", "--out", pdf.string()}), kExitOk) << Err();
    // The PDF's text is read by the system's PDF text extraction program with its layout kept.
    const test::ProcessResult text =
        test::RunProgram({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}, {}, std::filesystem::path(Folder()));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // A fact is a run of words on one line of the text.
    const auto hasLine = [&text](const std::vector<std::string>& wanted) {
        std::istringstream lines(text.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line);
            const std::vector<std::string> got{std::istream_iterator<std::string>(in),
                                               std::istream_iterator<std::string>()};
            if (std::search(got.begin(), got.end(), wanted.begin(), wanted.end()) != got.end()) {
                return true;
            }
        }
        return false;
    };
    // In the PDF the date is written day.month.year followed by a comma, and the technician
    // unescaped.
    std::vector<std::vector<std::string>> facts = {{"SHA-256:", sha},
                                                   {"Technician", "Ann", "<Tech>"},
                                                   {"Date", "28.05.2026,"},
                                                   {"Facility", "code", "123", "77"},
                                                   {std::to_string(users)}};
    for (const auto& s : stations) {
        facts.push_back({s.serial, s.before, s.after, "verified"});
    }
    for (const std::vector<std::string>& fact : facts) {
        EXPECT_TRUE(hasLine(fact)) << fact.front() << "\n" << text.out;
    }
}

// The whole visit in one run, on a clean installation and on one whose stations do not all
// come back verified: the plan names every offered station with its versions, and the report
// (given as HTML, or by default as PDF in the unit's folder of the backup store) names each
// of them before and after; the report is written even when the visit failed.
TEST_F(CliVerbsTest, ServiceRunsTheVisitAndReportsEveryStation)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // Only HOME is given to the verbs, so the default report goes into the backup store under the
    // scratch home, in the unit's folder.
    const std::filesystem::path store = std::filesystem::path(Folder()).parent_path() / "home" / ".local" / "share" /
                                        "quor" / "Backups" / "10030100001234";
    const struct {
        const char* installation;
        const char* report;  // empty: into the backup store
        int exit;
        const char* outcome;
        const char* restartCheck;
    } cases[] = {
        {"installation-default.json", "visit.html", kExitOk, "verified", "ok"},
        {"installation-outcomes.json", "", kExitFailed, "failed", "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installation);
        std::vector<std::string> words = {"service",  "--simulate=" + DataFile(c.installation),
                                          "--folder", Folder(),
                                          "--yes",    "--json"};
        // An empty report name leaves out --report, so the default file is used.
        const std::string given = std::string(c.report).empty() ? "" : Folder() + "/" + c.report;
        if (!given.empty()) {
            words.insert(words.end(), {"--report", given});
        }
        ASSERT_EQ(Run(words), c.exit) << Err();
        std::vector<Json> events;
        std::istringstream lines(Out());
        for (std::string line; std::getline(lines, line);) {
            events.push_back(ParseJson(line));
        }
        const auto plan =
            std::find_if(events.begin(), events.end(), [](const Json& e) { return StringAt(e, "event") == "plan"; });
        ASSERT_NE(plan, events.end()) << Out();
        // The plan lists the four offered stations with from and to versions.
        const Json& stations = (*plan)["stations"];
        ASSERT_EQ(stations.size(), 4u);
        EXPECT_EQ(StringAt(stations[0], "serial"), "10030100001234");
        EXPECT_EQ(StringAt(stations[0], "from"), "2.5.3.10");
        EXPECT_EQ(StringAt(stations[0], "to"), "2.5.4.0");
        // The plan carries a positive time estimate for the update.
        EXPECT_GT((*plan)["estimate"].value("updateSeconds", 0.0), 0.0);

        const Json& result = events.back();
        EXPECT_EQ(StringAt(result, "event"), "result");
        EXPECT_EQ(StringAt(result, "outcome"), c.outcome);
        EXPECT_EQ(result.value("ok", !c.exit), c.exit == kExitOk);
        const Json steps = result["steps"];
        // Five steps; the restart check follows the outcome, and the report step ends ok even when
        // the visit failed.
        ASSERT_EQ(steps.size(), 5u) << result.dump();
        EXPECT_EQ(StringAt(steps[3], "step"), "restart-check");
        EXPECT_EQ(StringAt(steps[3], "end"), c.restartCheck);
        EXPECT_EQ(StringAt(steps[4], "step"), "report");
        EXPECT_EQ(StringAt(steps[4], "end"), "ok");
        const std::string file = StringAt(result, "report");

        // The named HTML report holds one row per planned station with its serial, from and to
        // versions.
        if (!given.empty()) {
            EXPECT_EQ(file, given);
            std::ifstream in(file);
            const std::string page =
                std::regex_replace(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                                   std::regex("<td [^>]*>"), "<td>");
            for (const Json& station : stations) {
                const std::string cells = "<td>" + StringAt(station, "serial") + "</td><td>" +
                                          StringAt(station, "from") + "</td><td>" + StringAt(station, "to") + "</td>";
                EXPECT_NE(page.find(cells), std::string::npos) << cells << "\n" << page;
            }
            // The HTML case is done; the PDF case checks the store.
            continue;
        }
        // The unit's folder of the store holds the one report, named by the UTC time, beside
        // the safety backups the visits' updates took first.
        std::vector<std::filesystem::path> stored;
        int safetyBackups = 0;
        // PDF reports ending "-visit.pdf" are collected; other entries are counted when their name
        // holds "-before-update".
        for (const auto& entry : std::filesystem::directory_iterator(store)) {
            if (entry.path().filename().string().ends_with("-visit.pdf")) {
                stored.push_back(entry.path());
            } else {
                safetyBackups += entry.path().filename().string().find("-before-update") != std::string::npos ? 1 : 0;
            }
        }
        EXPECT_GE(safetyBackups, 1);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(file, stored[0].string());
        // Named by a UTC time of the virtual clock's day.
        EXPECT_TRUE(std::regex_match(stored[0].filename().string(), std::regex(R"(20260528T\d{6}Z-visit\.pdf)")))
            << stored[0];
        const test::ProcessResult text =
            test::RunProgram({"/usr/bin/pdftotext", "-layout", file, "-"}, {}, std::filesystem::path(Folder()));
        ASSERT_EQ(text.exitCode, 0) << text.err;
        for (const Json& station : stations) {
            // Serial, from and to separated by any whitespace, as the layout spaces the columns.
            const std::regex row(StringAt(station, "serial") + R"(\s+)" + StringAt(station, "from") + R"(\s+)" +
                                 StringAt(station, "to"));
            EXPECT_TRUE(std::regex_search(text.out, row)) << StringAt(station, "serial") << "\n" << text.out;
        }
    }
}

// Without a terminal to ask at and without --yes the visit is refused before anything is
// sent: no scan, nothing in the site book, no report. A "no" at the terminal, after the plan,
// updates nothing and writes no report either.
TEST_F(CliVerbsTest, ServiceWithoutTerminalOrYesIsRefused)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    const std::vector<std::string> words = {"service", "--simulate", "--folder",
                                            Folder(),  "--report",   Folder() + "/visit.pdf"};
    // No terminal and no --yes: refused before the scan, with nothing printed on stdout.
    ASSERT_EQ(Run(words), kExitUsage);
    EXPECT_NE(Err().find("Give --yes"), std::string::npos) << Err();
    EXPECT_EQ(Out(), "");
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/visit.pdf"));
    // The site book holds no installation, so nothing was recorded.
    ASSERT_EQ(Run({"installations", "--json"}), kExitOk) << Err();
    EXPECT_TRUE(ParseJson(Out())["installations"].empty()) << Out();

    // A "no" at the terminal comes after the plan is printed.
    ASSERT_EQ(Run(words, "n\n"), kExitUsage) << Err();
    EXPECT_NE(Out().find("Control unit 10030100001234: 2.5.3.10 → 2.5.4.0"), std::string::npos) << Out();
    EXPECT_NE(Err().find("Update these stations now? [y/N]"), std::string::npos) << Err();
    EXPECT_NE(Out().find("Service visit: declined"), std::string::npos) << Out();
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/visit.pdf"));
    // No update operation was recorded.
    ASSERT_EQ(Run({"history", "--json", "--kind", "update"}), kExitOk) << Err();
    EXPECT_TRUE(ParseJson(Out())["operations"].empty()) << Out();
}

// What the report cannot be written of: a usage error (2), or an installation or a day the
// site book does not know (1); nothing is written either way.
TEST_F(CliVerbsTest, ServiceReportRefusesWhatItCannotReport)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The scan records an operation, so the book knows the unit on the clock's day.
    ASSERT_EQ(Run({"scan", "--simulate", "--folder", Folder()}), kExitOk) << Err();
    const std::string out = (std::filesystem::path(Folder()) / "r.html").string();
    const struct {
        std::vector<std::string> words;
        int exit;
        const char* says;
    } cases[] = {
        {{"--unit", "10030100001234", "--out", Folder() + "/r.txt"}, kExitUsage, "as .pdf or .html"},
        {{"--unit", "10030100001234"}, kExitUsage, "--out FILE is needed"},
        {{"--out", out}, kExitUsage, "--unit SERIAL is needed"},
        {{"--unit", "10030100001234", "--visit", "28.05.2026", "--out", out}, kExitUsage, "yyyy-mm-dd"},
        {{"--unit", "10030100001234", "--visit", "2026-05-28", "--last", "--out", out}, kExitUsage, "not both"},
        {{"--unit", "99999999999999", "--out", out}, kExitFailed, "knows no installation with unit 99999999999999"},
        {{"--unit", "10030100001234", "--visit", "2026-05-27", "--out", out},
         kExitFailed,
         "no operations at unit 10030100001234 on 2026-05-27"},
    };
    // Every refusal leaves the output file unwritten.
    for (const auto& c : cases) {
        std::vector<std::string> words = {"service-report"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(Run(words), c.exit) << c.says;
        EXPECT_NE(Err().find(c.says), std::string::npos) << Err();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The day the scan was: written.
    EXPECT_EQ(Run({"service-report", "--unit", "10030100001234", "--visit", "2026-05-28", "--out", out}), kExitOk)
        << Err();
    EXPECT_TRUE(std::filesystem::exists(out));
}

// A log or report line that cannot be written (the file a link to /dev/full: a full disk)
// fails the run with the file and the system's reason; the update itself goes to its end,
// the other file gets its lines.
TEST_F(CliVerbsTest, UpdateWhoseLogOrReportCannotBeWrittenExitsWithOneAndTheReason)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    const struct {
        const char* full;
        const char* other;
        const char* otherHolds;
    } cases[] = {{"UpdateLog.txt", "UpdateLog-Report.txt", "<barcode>20050100005678</barcode>"},
                 {"UpdateLog-Report.txt", "UpdateLog.txt", "20050100005678 programmed and verified"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        const std::filesystem::path folder = Folder();
        std::filesystem::remove(folder / "UpdateLog.txt");
        std::filesystem::remove(folder / "UpdateLog-Report.txt");
        // Writes to /dev/full fail with "No space left on device".
        std::filesystem::create_symlink("/dev/full", folder / c.full);

        EXPECT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder()}), kExitFailed) << Err();
        // The update itself still ends well.
        EXPECT_NE(Out().find("Update: ok"), std::string::npos) << Out();
        const std::string reason = "cannot write " + (folder / c.full).string() + ": No space left on device";
        // Told when it happened, once however many lines failed, and in the closing lines.
        std::size_t told = 0;
        // The failure is told twice: once when it happens and once in the closing lines.
        for (std::size_t at = Err().find(reason); at != std::string::npos; at = Err().find(reason, at + 1)) {
            ++told;
        }
        EXPECT_EQ(told, 2u) << Err();
        std::ifstream other(folder / c.other);
        const std::string otherText((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>());
        // The other file still gets its lines.
        EXPECT_NE(otherText.find(c.otherHolds), std::string::npos) << otherText;
    }
}

// A write-protected package folder fails the same way. Root writes there anyway: skipped.
TEST_F(CliVerbsTest, UpdateInAReadOnlyPackageFolderExitsWithOneAndTheReason)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // Owner write permission taken from the package folder.
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // The system check: if the folder still accepts writes, the test cannot apply.
    if (::access(Folder().c_str(), W_OK) == 0) {
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    const int status = Run({"update", "--yes", "--simulate", "--folder", Folder()});
    // Given back right after the run, so the folder is writable again for what follows.
    std::filesystem::permissions(Folder(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(status, kExitFailed) << Err();
    EXPECT_NE(Out().find("Update: ok"), std::string::npos) << Out();
    // Both the log and the report name the folder and the system's reason.
    EXPECT_NE(Err().find("cannot write " + Folder() + "/UpdateLog.txt: Permission denied"), std::string::npos) << Err();
    EXPECT_NE(Err().find("cannot write " + Folder() + "/UpdateLog-Report.txt: Permission denied"), std::string::npos)
        << Err();
}

TEST_F(CliVerbsTest, UpdateRefusesAPackageIndexTheSelectorDoesNotHave)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The folder holds one package, so index 1 is refused as a usage error.
    EXPECT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder(), "--package", "1"}), kExitUsage);
    EXPECT_NE(Err().find("lists 1 package(s)"), std::string::npos) << Err();
}

// Nothing offered: nothing to do (exit 3), said as the window says it, and no success claimed.
TEST_F(CliVerbsTest, UpdateWithNothingOfferedProgramsNothing)
{
    // Versions equal to the installed ones, so no station is offered.
    AddPackage("same.qup", InstallationManifest(PackageVersions{"2.5.3.10", "6.4.9.1", "3.0.4.19", "1.2.0.5"}));
    // The first 30 characters of the nothing-to-update text, looked for on stderr and in the JSON
    // output.
    const std::string nothing = LoadUiString(kTextNothingToUpdate).substr(0, 30);
    EXPECT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder()}), kExitNothingToDo) << Err();
    EXPECT_NE(Err().find(nothing), std::string::npos) << Err();
    EXPECT_NE(Out().find("Update: nothing to do"), std::string::npos) << Out();
    EXPECT_EQ(Out().find("Update: ok"), std::string::npos) << Out();
    EXPECT_EQ(Out().find("Programming"), std::string::npos);

    EXPECT_EQ(Run({"update", "--yes", "--simulate", "--folder", Folder(), "--json"}), kExitNothingToDo) << Err();
    const std::string out = Out();
    EXPECT_NE(out.find(nothing), std::string::npos) << out;
    const Json result = ParseJson(out.substr(out.rfind('\n', out.size() - 2) + 1));
    EXPECT_EQ(StringAt(result, "event"), "result");
    EXPECT_EQ(result.value("updated", -1), 0);
    EXPECT_EQ(result.value("ok", true), false);
    // Nothing was programmed, so no steps events.
    EXPECT_EQ(out.find("\"steps\""), std::string::npos) << out;
}

TEST_F(CliVerbsTest, TheUsbSettingChoosesTheConverter)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The simulated converter is listed like a machine's, without --simulate.
    simulatedHardware = true;
    // With this USB setting the scan uses converter sim.
    ASSERT_TRUE(settings.WriteInt("USB", 0));
    EXPECT_EQ(Run({"scan", "--folder", Folder()}), kExitOk) << Err();
    EXPECT_NE(Out().find("Converter sim"), std::string::npos) << Out();
    EXPECT_NE(Out().find("Scan: ok"), std::string::npos) << Out();

    ASSERT_TRUE(settings.WriteInt("USB", 1));
    // With this stored value the verb refuses, naming it and the converters that are connected.
    EXPECT_EQ(Run({"scan", "--folder", Folder()}), kExitUsage);
    EXPECT_NE(Err().find("no converter selected (the stored selection is 1; connected: sim)"), std::string::npos)
        << Err();
}

TEST_F(CliVerbsTest, SimulateTakesAnInstallationFile)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string file = std::string(source) + "/data/installation-default.json";
    // --simulate with a file reads the installation from it.
    ASSERT_EQ(Run({"scan", "--simulate=" + file, "--folder", Folder(), "--json"}), kExitOk) << Err();
    const Json scan = ParseJson(Out());
    EXPECT_EQ(StringAt(scan, "converter"), "sim");
    EXPECT_EQ(scan.value("modules", Json::array()).size(), 3u);
}

TEST_F(CliVerbsTest, WiegandShowsChecksAndWritesTheUnitSettings)
{
    ASSERT_TRUE(settings.WriteString(kSettingPath, Folder() + "/"));
    const auto log = [this] {
        std::ifstream in(Folder() + "/UpdateLog.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string simulate = "--simulate=" + DataFile("installation-wiegand.json");
    // Without --yes the verb only shows the settings and writes nothing.
    ASSERT_EQ(Run({"wiegand", simulate, "--json"}), kExitOk) << Err();
    const auto shown = nlohmann::json::parse(Out());
    EXPECT_EQ(shown["written"], false);
    EXPECT_EQ(shown["settings"]["facilityCodeLength"], 8);
    // As the text shows it: the frame with its two parity bits.
    EXPECT_EQ(shown["settings"]["totalBits"], 26);
    EXPECT_EQ(shown["settings"]["scanners"][0]["serial"], "93245500001111");
    EXPECT_EQ(shown["settings"]["scanners"][1]["facilityCode"], 18);

    // A refused value: message 3100 and the option, nothing sent (the log shows the scan only).
    std::filesystem::remove(Folder() + "/UpdateLog.txt");
    // Refused values: a usage error, the invalid text and the option with its value, and no write.
    EXPECT_EQ(Run({"wiegand", "--yes", simulate, "--user-id-length", "2", "--oem-length", "34"}), kExitUsage);
    EXPECT_NE(Err().find(LoadUiString(kTextWiegandInvalid)), std::string::npos) << Err();
    EXPECT_NE(Err().find("--oem-length: \"34\""), std::string::npos) << Err();
    // Only the scan that read the settings is logged.
    EXPECT_EQ(Count(log(), LoadUiString(kTextScanStart)), 1u);

    // A write, with --yes.
    ASSERT_EQ(Run({"wiegand", "--yes", simulate, "--facility-code", "7", "--json"}), kExitOk) << Err();
    const auto written = nlohmann::json::parse(Out());
    EXPECT_EQ(written["written"], true);
    EXPECT_EQ(written["settings"]["facilityCode"], 7);
    EXPECT_EQ(written["settings"]["scanners"][0]["serial"], "");
    EXPECT_EQ(Count(log(), LoadUiString(kTextScanStart)), 3u);  // scan, scan, write

    // Both combinations are usage errors.
    EXPECT_EQ(Run({"wiegand", "--yes", simulate, "--facility-code", "7", "--scanner", "1=93245500001111:3"}),
              kExitUsage);
    EXPECT_EQ(Run({"wiegand", "--yes", simulate, "--scanner", "5=93245500001111:3"}), kExitUsage);
}

// Values the dialog would refuse, and empty ones it would read as 0, never reach the unit:
// each was once written (a dropped serial or an empty code became facility code 0).
TEST_F(CliVerbsTest, WiegandRefusesEveryValueTheDialogWouldNotTakeAndEmptyOnes)
{
    ASSERT_TRUE(settings.WriteString(kSettingPath, Folder() + "/"));
    const std::string simulate = "--simulate=" + DataFile("installation-wiegand.json");
    const struct {
        std::vector<std::string> options;
        const char* named;
    } cases[] = {
        {{"--scanner", "1=12345678901234:20"}, "--scanner 1 (serial number): \"12345678901234\""},
        {{"--scanner", "1=:20"}, "--scanner 1: the serial number is empty"},
        {{"--scanner", "1=93245500001111:"}, "--scanner 1: the facility code is empty"},
        {{"--scanner", "2=93245500002222:5"}, "--scanner 1 (serial number)"},
        {{"--scanner", "1=93245500001111:x"}, "--scanner 1 (facility code): \"x\""},
        {{"--facility-code", ""}, "--facility-code: the value is empty"},
        {{"--facility-code", "7x"}, "--facility-code: \"7x\""},
        {{"--facility-code", "-1"}, "--facility-code: \"-1\""},
        {{"--user-id-length", " "}, "--user-id-length: the value is empty"},
        {{"--facility-length", "34"}, "--facility-length: \"34\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The log is removed so each case counts its own scans.
        std::filesystem::remove(Folder() + "/UpdateLog.txt");
        std::vector<std::string> words = {"wiegand", simulate};
        words.insert(words.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(Run(words), kExitUsage);
        EXPECT_NE(Err().find(c.named), std::string::npos) << Err();
        EXPECT_NE(Err().find("Nothing was sent"), std::string::npos) << Err();
        // At most the scan that read the settings: the write would log a second one.
        std::ifstream in(Folder() + "/UpdateLog.txt", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_LE(Count(log, LoadUiString(kTextScanStart)), 1u) << log;
        // Nothing printed on stdout for a refusal.
        EXPECT_TRUE(Out().empty()) << Out();
    }
}

// An empty package folder is named in the scan's update log, not left as a bare failure; a
// folder that cannot be listed is an error, not "0 packages".
TEST_F(CliVerbsTest, EmptyAndUnreadablePackageFolders)
{
    ASSERT_TRUE(settings.WriteString(kSettingPath, Folder() + "/"));
    (void)Run({"scan", "--simulate", "--folder", Folder()});
    EXPECT_NE(Out().find("The package folder " + Folder() + "/ holds no packages"), std::string::npos) << Out();
    std::ifstream in(Folder() + "/UpdateLog.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(FormatUiString(kTextPackageFolderEmpty, Folder() + "/")), std::string::npos) << log;

    // One that cannot be listed (here a file; a folder without read permission alike)
    // reports its OS error; one not made yet simply holds nothing.
    WriteFile("not-a-folder", "x");
    // Read directly: a path that is a file fails with the system's text, a missing folder gives no
    // failure, and the filled folder none either.
    EXPECT_EQ(ReadPackageFolder(Folder() + "/not-a-folder").failure, "Not a directory");
    EXPECT_EQ(ReadPackageFolder(Folder() + "/missing").failure, "");
    EXPECT_TRUE(ReadPackageFolder(Folder()).failure.empty());
}

TEST_F(CliVerbsTest, WiegandRefusesAUnitOfAnotherType)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The built-in unit is of type 3, which the Wiegand verb refuses.
    EXPECT_EQ(Run({"wiegand", "--yes", "--simulate", "--facility-code", "7"}), kExitUsage);
    EXPECT_NE(Err().find("is of type 3"), std::string::npos) << Err();
}

TEST_F(CliVerbsTest, DeviceFirmwareListsProgramsAndRefusesOtherScanners)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildPackageFromManifestFile(DataFile("device-firmware.qupm"), false, bytes, error)) << error;
    WriteFile("device-firmware.qup", std::string(bytes.begin(), bytes.end()));

    // Listing needs no converter.
    ASSERT_EQ(Run({"device-firmware", "--folder", Folder(), "--json"}), kExitOk) << Err();
    const auto list = nlohmann::json::parse(Out());
    ASSERT_EQ(list["rows"].size(), 1u);
    EXPECT_EQ(list["rows"][0]["version"], "6.5.0.0");
    EXPECT_EQ(list["rows"][0]["file"], "device-firmware.qup");

    const std::string scanner = "--simulate=" + DataFile("installation-scanner.json");
    ASSERT_EQ(Run({"device-firmware", "--yes", scanner, "--folder", Folder(), "--package", "0", "--json"}), kExitOk)
        << Err();
    std::vector<nlohmann::json> events;
    std::istringstream lines(Out());
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    ASSERT_FALSE(events.empty());
    // In virtual time the transfer ends before a progress tick; its status line is there.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const nlohmann::json& e) {
        return e["event"] == "status" && e["text"] == "Programming 93245500001234 ...";
    }));
    EXPECT_EQ(events.back()["event"], "result");
    // Code 0 in the result, with the package's title and the version read after the restart.
    EXPECT_EQ(events.back()["code"], 0);
    EXPECT_EQ(events.back()["package"]["title"], "Scanner firmware 6.5.0.0");
    EXPECT_EQ(events.back()["versionAfterRestart"], "6.5.0.0");
    // Only one row, so index 1 is refused.
    EXPECT_EQ(Run({"device-firmware", "--yes", scanner, "--folder", Folder(), "--package", "1"}), kExitUsage);
    // The same row by its file name, as `update --package` takes one too.
    ASSERT_EQ(Run({"device-firmware", "--yes", scanner, "--folder", Folder(), "--package", "device-firmware.qup",
                   "--json"}),
              kExitOk)
        << Err();
    EXPECT_NE(Out().find("\"file\":\"device-firmware.qup\""), std::string::npos) << Out();
    // A file name no row has is refused.
    EXPECT_EQ(Run({"device-firmware", "--yes", scanner, "--folder", Folder(), "--package", "other.qup"}), kExitUsage);
    EXPECT_NE(Err().find("no package of that file"), std::string::npos) << Err();

    // The built-in installation: slot 0 is a scanner of another article.
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    // The built-in installation's slot 0 holds a scanner of another article, so nothing is
    // programmed.
    EXPECT_EQ(Run({"device-firmware", "--yes", "--simulate", "--folder", Folder(), "--package", "0"}), kExitUsage);
    EXPECT_NE(Err().find("module slot 0 holds 20050100005678"), std::string::npos) << Err();
    EXPECT_EQ(Err().find("Programming"), std::string::npos) << Err();
}

// Each line of text parsed as JSON; a line that is not throws and fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    return events;
}

TEST_F(CliVerbsTest, DownloadFetchesNewPackagesSendsReportsAndStoresTheTime)
{
    // A local service that offers one file under the code "ZQ".
    LocalService service;
    service.files.Write("zq-3.qup", "package");
    service.simulator.Offer("ZQ", "zq-3.qup");
    // A report line waiting in the folder, to be sent during the download.
    WriteFile("UpdateLog-Report.txt", BuildReportLine(kUpdateServiceNamespace, "10030100000001", "tech", "3.0.4.20"));

    ASSERT_EQ(Run({"download", "--service", "127.0.0.1:" + std::to_string(service.port), "--folder", Folder(),
                   "--json"}),
              kExitOk)
        << Err();
    const std::vector<nlohmann::json> events = JsonLines(Out());
    ASSERT_GE(events.size(), 3u);
    // The first event is the request with the code.
    EXPECT_EQ(events.front(), (nlohmann::json{{"event", "request"}, {"schema", 1}, {"code", "ZQ"}}));
    // The line before the result carries the packages-downloaded text's id.
    EXPECT_EQ(events[events.size() - 2]["id"], kTextPackagesDownloaded);
    const std::string output = Out();
    const std::string lastLine = output.substr(output.rfind('\n', output.size() - 2) + 1);
    // The exact result line: one file downloaded, no failures, one report sent and none kept.
    EXPECT_EQ(lastLine, R"({"event":"result","schema":1,"ok":true,"downloadResult":1,"programUpdated":false,)"
                        R"("downloaded":["zq-3.qup"],"failedDownloads":0,"reportsSent":1,"reportsKept":0})"
                        "\n");
    std::ifstream file(std::filesystem::path(Folder()) / "zq-3.qup");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "package");
    // The time of the run is stored in local form from the virtual clock.
    EXPECT_EQ(settings.ReadString("LastUpdate", ""), FormatLocalDateTime(clock.WallTime()));
}

TEST_F(CliVerbsTest, ADownloadCutOffSaysWhatFailedKeepsNothingAndFails)
{
    LocalService service;
    service.files.Write("zq-3.qup", std::string(4000, 'p'));
    service.simulator.Offer("ZQ", "zq-3.qup");
    // The service closes the connection partway through the file.
    service.simulator.SetFaults({.closeMidFile = true});
    EXPECT_EQ(Run({"download", "--service", "127.0.0.1:" + std::to_string(service.port), "--folder", Folder()}),
              kExitFailed);
    EXPECT_NE(Out().find(LoadUiString(kTextDownloadsFailed)), std::string::npos) << Out();
    EXPECT_EQ(Out().find(LoadUiString(kTextNoNewPackages)), std::string::npos) << Out();
    EXPECT_NE(Err().find("zq-3.qup: the transfer broke off"), std::string::npos) << Err();
    // No part of the broken file is kept.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Folder()) / "zq-3.qup"));
}

// A file the service offers at an address outside the package folder is not fetched: the
// run fails as it does for a transfer that broke off, and the result counts it.
TEST_F(CliVerbsTest, ADownloadWithARefusedAddressFails)
{
    LocalService service;
    service.files.Write("zq-3.qup", "package");
    service.simulator.Offer("ZQ", "zq-3.qup");
    // An address that leaves the files folder; it is refused while the other offer still
    // downloads.
    service.simulator.OfferAddress("QBX", "http://127.0.0.1/files/..\\x.qup");
    EXPECT_EQ(Run({"download", "--service", "127.0.0.1:" + std::to_string(service.port), "--folder", Folder(),
                   "--json"}),
              kExitFailed);
    const std::vector<nlohmann::json> events = JsonLines(Out());
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const nlohmann::json& e) {
        return e["event"] == "refused";
    })) << Out();
    EXPECT_EQ(events.back()["ok"], false);
    // The refused address counts as one failed download beside the file that arrived.
    EXPECT_EQ(events.back()["failedDownloads"], 1);
    EXPECT_EQ(events.back()["downloaded"], nlohmann::json::array({"zq-3.qup"}));
    EXPECT_EQ(events.back()["error"]["code"], "failed");
}

TEST_F(CliVerbsTest, DownloadWithoutTheServiceSaysSoAndFails)
{
    // A loopback port with nothing listening.
    const std::string service = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    EXPECT_EQ(Run({"download", "--service", service, "--folder", Folder()}), kExitFailed);
    // The unreachable text starts stdout.
    EXPECT_EQ(Out().find(LoadUiString(kTextServiceUnreachable)), 0u) << Out();
    // A date-time is stored even though the service could not be reached.
    EXPECT_TRUE(ParseLocalDateTime(settings.ReadString("LastUpdate", "")));

    // A port that is not a number is a usage error naming --service.
    EXPECT_EQ(Run({"download", "--service", "127.0.0.1:port", "--folder", Folder()}), kExitUsage);
    EXPECT_NE(Err().find("--service"), std::string::npos);
}

}  // namespace
}  // namespace quorfw::test

namespace quorfw::test {
namespace {

// Each verb that writes to the installation asks first, naming what goes where; only a yes
// writes, and without a terminal --yes is needed. The site book shows what was written.
TEST_F(CliVerbsTest, VerbsThatWriteAskFirst)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildPackageFromManifestFile(DataFile("device-firmware.qupm"), false, bytes, error)) << error;
    WriteFile("device-firmware.qup", std::string(bytes.begin(), bytes.end()));
    const struct {
        std::vector<std::string> words;
        const char* kind;  // of the site book entry a write leaves
        const char* question;
    } cases[] = {
        {{"update", "--simulate", "--folder", Folder()},
         "update",
         "Program 4 station(s) of unit 10030100001234 with the package all.qup: 10030100001234 2.5.3.10 -> "
         "2.5.4.0, 20050100005678 6.4.9.1 -> 6.4.10.0, "},
        {{"wiegand", "--simulate=" + DataFile("installation-wiegand.json"), "--facility-code", "7"},
         "wiegand",
         "Write the Wiegand settings into unit "},
        {{"device-firmware", "--simulate=" + DataFile("installation-scanner.json"), "--folder", Folder(), "--package",
          "0"},
         "device-firmware",
         "Program the device firmware "},
    };
    // The count of site book operations of a kind, read through the history verb.
    const auto written = [this](const char* kind) {
        EXPECT_EQ(Run({"history", "--kind", kind, "--json"}), kExitOk) << Err();
        return ParseJson(Out())["operations"].size();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // No terminal and no --yes: refused before anything is sent.
        EXPECT_EQ(Run(c.words), kExitUsage);
        EXPECT_NE(Err().find("--yes"), std::string::npos) << Err();
        EXPECT_EQ(Err().find("[y/N]"), std::string::npos) << Err();
        // A no, an empty answer and a misspelt yes all count as no and write nothing.
        for (const char* no : {"n\n", "", "yess\n"}) {
            EXPECT_EQ(Run(c.words, no), kExitUsage) << Err();
            EXPECT_NE(Err().find(c.question), std::string::npos) << Err();
            EXPECT_NE(Err().find("not confirmed; nothing was"), std::string::npos) << Err();
        }
        EXPECT_EQ(written(c.kind), 0u);
        // Leading space and a capital are accepted as yes, and exactly one operation is recorded.
        EXPECT_EQ(Run(c.words, " Yes\n"), kExitOk) << Err();
        EXPECT_EQ(written(c.kind), 1u);
    }
}

// The events as packaging/quorfwupdate-events.json describes them (see its "about").
class EventShapes {
public:
    // The description holds "every" (members of each line), "events" (members per event),
    // "results" (result members per verb) and "objects" (named object shapes); a type is "a|b"
    // alternatives, "array<t>" or an object name, and a trailing "?" lets the member be absent.
    explicit EventShapes(Json description) : d_(std::move(description)) {}

    // Empty when the line fits the description of the verb's output; else why not.
    [[nodiscard]] std::string Check(const std::string& verb, const Json& line) const
    {
        if (!line.is_object()) {
            return "not an object";
        }
        const std::string name = line.value("event", "");
        if (!d_["events"].contains(name)) {
            return "undocumented event \"" + name + "\"";
        }
        // The event's own members are laid over those of every line, replacing any of the same
        // name.
        Json members = d_["every"];
        for (const auto& [key, type] : d_["events"][name].items()) {
            members[key] = type;
        }
        if (line.value("schema", 0) != d_["schema"]) {
            return "schema is not " + d_["schema"].dump();
        }
        if (name != "result") {
            return Members(line, members, {}, name);
        }
        const bool ok = line.value("ok", false);
        // ok and error exclude each other: a result has an error exactly when ok is false.
        if (ok == line.contains("error")) {
            return ok ? "a result with ok true carries an error" : "a result with ok false lacks its error";
        }
        // A failed result of an unknown verb is accepted with the common members only.
        if (!d_["results"].contains(verb) && ok) {
            return "no result described for " + verb;
        }
        // An unknown verb has no members of its own.
        Json verbMembers = d_["results"].contains(verb) ? d_["results"][verb] : Json::object();
        if (!ok) {
            // A verb's own members may be missing after a failure (a usage error has none).
            for (auto& [key, type] : verbMembers.items()) {
                // "integer" becomes "integer?".
                type = Optional(type.get<std::string>());
            }
        }
        return Members(line, members, verbMembers, "result");
    }

private:
    static std::string Optional(const std::string& type) { return type.back() == '?' ? type : type + "?"; }

    // First every member present must be described and of its type, then every member not marked
    // "?" must be present; the first problem found is returned, empty when none. A "?" allows
    // absence only: null must be named among the types.
    [[nodiscard]] std::string Members(const Json& object, const Json& members, const Json& more,
                                      const std::string& where) const
    {
        const auto typeOf = [&](const std::string& key) -> std::optional<std::string> {
            if (members.contains(key)) {
                return members[key].get<std::string>();
            }
            if (more.is_object() && more.contains(key)) {
                return more[key].get<std::string>();
            }
            return std::nullopt;
        };
        for (const auto& [key, value] : object.items()) {
            const auto type = typeOf(key);
            if (!type) {
                return where + "." + key + ": undocumented member";
            }
            // The "?" is dropped before the value is checked.
            const std::string plain = type->back() == '?' ? type->substr(0, type->size() - 1) : *type;
            if (const std::string why = Value(value, plain, where + "." + key); !why.empty()) {
                return why;
            }
        }
        for (const Json* list : {&members, &more}) {
            if (!list->is_object()) {
                continue;
            }
            for (const auto& [key, type] : list->items()) {
                if (type.get<std::string>().back() != '?' && !object.contains(key)) {
                    return where + "." + key + ": missing";
                }
            }
        }
        return {};
    }

    // Tries the alternatives split at '|' from left to right and accepts at the first that fits;
    // otherwise the reasons are joined with " / ". "string|null" against 5 gives "x: not string /
    // x: not null".
    [[nodiscard]] std::string Value(const Json& value, const std::string& type, const std::string& where) const
    {
        std::string whyNot;  // every alternative's reason
        std::size_t start = 0;
        while (start <= type.size()) {
            const std::size_t bar = std::min(type.find('|', start), type.size());
            const std::string one = type.substr(start, bar - start);
            // After the last alternative bar is the size, so start passes it and the loop ends.
            start = bar + 1;
            std::string why;
            if (one == "string" || one == "integer" || one == "number" || one == "boolean" || one == "null" ||
                one == "object" || one == "array") {
                const bool fits = (one == "string" && value.is_string()) ||
                                  (one == "integer" && value.is_number_integer()) ||
                                  (one == "number" && value.is_number()) || (one == "boolean" && value.is_boolean()) ||
                                  (one == "null" && value.is_null()) || (one == "object" && value.is_object()) ||
                                  (one == "array" && value.is_array());
                why = fits ? std::string() : where + ": not " + one;
            } else if (one.rfind("array<", 0) == 0) {
                // "array<string>" (13 characters) gives substr(6, 6), "string"; every item is
                // checked against it.
                const std::string item = one.substr(6, one.size() - 7);
                why = value.is_array() ? std::string() : where + ": not an array";
                for (std::size_t i = 0; why.empty() && i < value.size(); ++i) {
                    why = Value(value[i], item, where + "[" + std::to_string(i) + "]");
                }
            } else if (d_["objects"].contains(one)) {
                // A named object is checked with its own members and no extra ones.
                why = value.is_object() ? Members(value, d_["objects"][one], {}, where) : where + ": not an object";
            } else {
                // An unknown type name ends the check at once, naming the description's fault
                // rather than the value's.
                return where + ": the description names no type " + one;
            }
            if (why.empty()) {
                return {};
            }
            whyNot += (whyNot.empty() ? "" : " / ") + why;
        }
        return whyNot;
    }

    Json d_;
};

Json EventsDescription()
{
    std::ifstream file(
        std::string(std::getenv("QUORFW_SOURCE_DIR") != nullptr ? std::getenv("QUORFW_SOURCE_DIR") : ".") +
        "/packaging/quorfwupdate-events.json");
    // Parsed without exceptions: a missing or broken file gives a discarded value, which the
    // callers' is_object check refuses.
    return Json::parse(file, nullptr, false);
}

// Every verb's --json output, on success and after refusals, against the one description
// the manual page is written from: known events only, each member documented and of its
// type, schema 1 on every line, and exactly one result event, last.
TEST_F(CliVerbsTest, EveryVerbsJsonOutputFitsTheDescribedEvents)
{
    const Json description = EventsDescription();
    ASSERT_TRUE(description.is_object());
    // One checker for every verb's lines.
    const EventShapes shapes(description);

    AddPackage("all.qup", InstallationManifest(PackageVersions{}, "All"));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildPackageFromManifestFile(DataFile("device-firmware.qupm"), false, bytes, error)) << error;
    WriteFile("device-firmware.qup", std::string(bytes.begin(), bytes.end()));
    LocalService service;
    service.files.Write("zq-3.qup", "package");
    service.simulator.Offer("ZQ", "zq-3.qup");

    const std::string empty = Folder() + "/empty";
    std::filesystem::create_directory(empty);
    const std::string backup = Folder() + "/users.bin";
    const std::string report = Folder() + "/report.html";
    const std::string wiegand = "--simulate=" + DataFile("installation-wiegand.json");
    const std::string scanner = "--simulate=" + DataFile("installation-scanner.json");
    const struct {
        std::vector<std::string> words;
        int exit;
    } cases[] = {
        {{"converters", "--simulate"}, kExitOk},
        {{"packages", "--folder", Folder()}, kExitOk},
        {{"scan", "--simulate", "--folder", Folder()}, kExitOk},
        {{"update", "--yes", "--simulate", "--folder", Folder()}, kExitOk},
        {{"scan", "--simulate", "--folder", empty}, kExitNothingToDo},
        {{"update", "--yes", "--simulate", "--folder", empty}, kExitNothingToDo},
        {{"update", "--simulate", "--folder", Folder()}, kExitUsage},  // no --yes without a terminal
        {{"backup", backup, "--simulate", "--folder", Folder()}, kExitOk},
        {{"export", Folder() + "/log.csv", "--simulate", "--folder", Folder()}, kExitOk},
        {{"restore", backup, "--yes", "--simulate", "--folder", Folder()}, kExitOk},
        {{"restore", "--latest", "--yes", "--simulate", "--folder", Folder()}, kExitOk},
        {{"service", "--yes", "--simulate", "--folder", Folder(), "--report", Folder() + "/visit.html"}, kExitOk},
        {{"wiegand", wiegand}, kExitOk},
        {{"wiegand", "--yes", wiegand, "--facility-code", "7"}, kExitOk},
        {{"wiegand", wiegand, "--facility-length", "34"}, kExitUsage},
        {{"device-firmware", "--folder", Folder()}, kExitOk},
        {{"device-firmware", "--yes", scanner, "--folder", Folder(), "--package", "0"}, kExitOk},
        {{"download", "--service", "127.0.0.1:" + std::to_string(service.port), "--folder", Folder()}, kExitOk},
        {{"installations"}, kExitOk},
        {{"history"}, kExitOk},
        {{"service-report", "--unit", "10030100001234", "--out", report}, kExitOk},
        {{"scan", "--no-such-option"}, kExitUsage},
        {{"no-such-verb"}, kExitUsage},
        {{"scan", "--folder", Folder()}, kExitFailed},  // no converter
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        words.emplace_back("--json");
        // Every case has at least two words once --json is appended; 1 % size stays in range for a
        // single word too.
        SCOPED_TRACE(words[0] + " " + words[1 % words.size()]);
        EXPECT_EQ(Run(words), c.exit) << Err();
        std::istringstream lines(Out());
        std::vector<Json> events;
        for (std::string line; std::getline(lines, line);) {
            events.push_back(ParseJson(line));
            // Each line checked against the described events, with the verb as the first word.
            EXPECT_EQ(shapes.Check(words[0], events.back()), "") << line;
        }
        ASSERT_FALSE(events.empty()) << Err();
        EXPECT_EQ(StringAt(events.back(), "event"), "result");
        // Exactly one result event, and it comes last.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const Json& e) { return StringAt(e, "event") == "result"; }),
                  1);
        EXPECT_EQ(events.back().value("ok", false), c.exit == kExitOk);
        if (c.exit != kExitOk) {
            // A failure must carry a non-empty error message.
            EXPECT_FALSE(StringAt(events.back()["error"], "message").empty()) << events.back().dump();
        }
    }
}

// The manual page's JSON OUTPUT section names every event, member and object member of the
// description, so that the description and the page cannot drift apart.
TEST(CliManualPage, NamesEveryDescribedEventAndMember)
{
    const Json description = EventsDescription();
    ASSERT_TRUE(description.is_object());
    std::ifstream file(
        std::string(std::getenv("QUORFW_SOURCE_DIR") != nullptr ? std::getenv("QUORFW_SOURCE_DIR") : ".") +
        "/packaging/quorfwupdate.1");
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t from = page.find(".SH \"JSON OUTPUT\"");
    ASSERT_NE(from, std::string::npos);
    // From the JSON OUTPUT heading to the next .SH, or to the page's end when none follows.
    const std::string section = page.substr(from, page.find("\n.SH ", from + 1) - from);
    // roff writes a hyphen in a name as "\-".
    const auto named = [&section](std::string name) {
        // A backslash goes before each hyphen; the next search starts two past it to skip the
        // inserted pair: "restart-check" becomes "restart\-check".
        for (std::size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 2)) {
            name.insert(at, "\\");
        }
        // A name counts as named in any of these three roff forms.
        return section.find(".B " + name + "\n") != std::string::npos ||
               section.find(".BR " + name + " ") != std::string::npos ||
               section.find(".RB ( " + name + " ") != std::string::npos;
    };
    for (const char* group : {"every", "events", "results", "objects"}) {
        for (const auto& [name, members] : description[group].items()) {
            // The "every" group has no name of its own in the page; its members are still checked.
            if (std::string_view(group) != "every") {
                EXPECT_TRUE(named(name)) << group << ": " << name;
            }
            if (!members.is_object()) {
                continue;
            }
            for (const auto& [member, type] : members.items()) {
                EXPECT_TRUE(named(member)) << name << "." << member;
            }
        }
    }
    // The two members of every line must be named as well.
    EXPECT_TRUE(named("event") && named("schema"));
}

}  // namespace
}  // namespace quorfw::test
