/*
 * Checks the manual page against the command-line usage text. The page is read with roff font
 * changes and escaped hyphens removed. The item tags under its COMMANDS and OPTIONS sections are
 * gathered, and every verb and option found in the usage's synopsis lines must have an item. A
 * second test requires the sections, exit codes and file names a technician looks for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliVerbs.h"

namespace quorfw {
namespace {

// The manual page as written, with roff's escaped hyphens and font changes taken out.
std::vector<std::string> ManualPageLines()
{
    // If the file named by QUORFW_MANUAL_PAGE cannot be opened, getline fails at once and an empty
    // vector is returned, which the first test turns into a failure.
    std::ifstream in(QUORFW_MANUAL_PAGE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        lines.push_back(line);
    }
    return lines;
}

// The first word of every item tag (the line after ".TP") in the section named title.
std::set<std::string> ItemTags(const std::vector<std::string>& lines, const std::string& title)
{
    std::set<std::string> tags;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Any .SH line ends the current section, and only an exact match with ".SH " plus the
        // title starts the wanted one, so a quoted title must be passed with its quotes.
        if (lines[i].rfind(".SH", 0) == 0) {
            inSection = lines[i] == ".SH " + title;
            continue;
        }
        if (!inSection || lines[i] != ".TP" || i + 1 >= lines.size())
            continue;
        // The macro on the tag line and the spaces after it are dropped, then every quote, so .B
        // "--json" yields --json. The tag is the first run of lower-case letters, digits and
        // hyphens; a tag starting with anything else adds nothing.
        std::string tag = std::regex_replace(lines[i + 1], std::regex(R"(^\.[A-Z]+\s*)"), "");
        tag.erase(std::remove(tag.begin(), tag.end(), '"'), tag.end());
        std::smatch word;
        if (std::regex_search(tag, word, std::regex(R"(^[-a-z0-9]+)")))
            tags.insert(word.str());
    }
    return tags;
}

struct UsageWords {
    std::set<std::string> verbs;
    std::set<std::string> options;
};

UsageWords WordsOfUsage(const std::string& usage)
{
    UsageWords words;
    std::istringstream in(usage);
    // Only indented lines starting with the program name count as synopsis lines; the word after
    // the name is a verb unless it starts with --.
    const std::regex synopsis(R"(^\s+quorfwupdate\s+([-a-z0-9]+))");
    const std::regex option(R"(--[a-z0-9][-a-z0-9]*)");
    for (std::string line; std::getline(in, line);) {
        std::smatch first;
        if (!std::regex_search(line, first, synopsis))
            continue;
        if (first[1].str().rfind("--", 0) != 0)
            words.verbs.insert(first[1].str());
        // Every option on a synopsis line is gathered, not just the first, and the set drops
        // repeats.
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
            words.options.insert(it->str());
    }
    return words;
}

TEST(ManualPage, DescribesEveryCommandAndOptionOfTheUsage)
{
    const std::vector<std::string> page = ManualPageLines();
    ASSERT_FALSE(page.empty()) << QUORFW_MANUAL_PAGE;
    const std::set<std::string> commands = ItemTags(page, "COMMANDS");
    const std::set<std::string> options = ItemTags(page, "OPTIONS");

    const UsageWords usage = WordsOfUsage(CliUsage());
    // The number of distinct verbs found must equal CliVerbs(), so a parsing slip that finds too
    // few verbs fails here rather than passing quietly.
    ASSERT_EQ(usage.verbs.size(), CliVerbs().size()) << CliUsage();
    ASSERT_TRUE(usage.options.count("--json")) << CliUsage();
    for (const std::string& verb : usage.verbs)
        EXPECT_TRUE(commands.count(verb)) << "the manual page has no item for the command " << verb;
    for (const std::string& name : usage.options)
        EXPECT_TRUE(options.count(name)) << "the manual page has no item for the option " << name;
}

TEST(ManualPage, HasTheSectionsATechnicianLooksFor)
{
    const std::vector<std::string> page = ManualPageLines();
    for (const char* section : {".SH SYNOPSIS", ".SH COMMANDS", ".SH OPTIONS", ".SH \"EXIT STATUS\"", ".SH FILES"})
        EXPECT_NE(std::find(page.begin(), page.end(), section), page.end()) << section;
    // Exit status items are tagged by their codes, so the set must equal these seven exactly, with
    // none missing and none extra.
    EXPECT_EQ(ItemTags(page, "\"EXIT STATUS\""), (std::set<std::string>{"0", "1", "2", "3", "4", "130", "143"}));
    for (const char* file : {"UpdateLog.txt", "UpdateLog-Report.txt", "quorFWupdate.ini", "Backup.log"}) {
        const bool listed = std::any_of(page.begin(), page.end(), [&](const std::string& line) {
            // A file counts as listed only when a line begins with .I directly followed by its
            // name.
            return line.find(std::string(".I ") + file) == 0;
        });
        EXPECT_TRUE(listed) << file;
    }
}

}  // namespace
}  // namespace quorfw
