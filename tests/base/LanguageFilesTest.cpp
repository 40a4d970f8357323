/*
 * Tests the language file parser and the shipped language files. The first two tests feed
 * ParseLanguageFile text with a byte order mark, CR LF endings, escapes and malformed lines. The
 * rest read each shipped file from QUORFW_SOURCE_DIR/lang. They check the English file against
 * RequiredTexts, every other language against English, and every text against the rules on line
 * ends and CSV characters.
 */
#include "base/LanguageFile.h"
#include "base/UiFormat.h"
#include "base/UiLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace quorfw {
namespace {

TEST(ParseLanguageFile, ReadsTextsEscapesAndVersion)
{
    // The BOM and the CR before each LF are dropped, and the comment and blank lines are skipped.
    // The last line counts without a final newline, and the spaces around "padded" are kept.
    const LanguageFile file = ParseLanguageFile(
        "\xEF\xBB\xBF# comment\r\n"
        "#version 2.4.0.17\r\n"
        "\n"
        "2198\tDone.\\n\\nUsers: %d\\tback\\\\slash\r\n"
        "2120\tScan\n"
        "3101\t  padded  \n"
        "2104\tKonverter:");
    EXPECT_TRUE(file.problems.empty());
    EXPECT_EQ(file.version, "2.4.0.17");
    ASSERT_EQ(file.texts.size(), 4u);
    EXPECT_EQ(file.texts.at(2198), "Done.\n\nUsers: %d\tback\\slash");
    EXPECT_EQ(file.texts.at(2120), "Scan");
    EXPECT_EQ(file.texts.at(3101), "  padded  ");
    EXPECT_EQ(file.texts.at(2104), "Konverter:");
}

TEST(ParseLanguageFile, ReportsWhatATranslatorMustFix)
{
    // Six lines are problems: the one with no tab, the non-numeric id, the id too large, the
    // second 2101, the unknown escape and the Latin-1 byte. "#versions" is not a problem, but it
    // sets no version either.
    const LanguageFile file = ParseLanguageFile(
        "2120 Scan without a tab\n"
        "21x0\tnot a number\n"
        "99999999999\ttoo large\n"
        "2101\tfirst\n"
        "2101\tsecond\n"
        "2102\tunknown \\q escape\n"
        "2103\tLatin-1 \xE4\n"
        "#versions are not a version line\n");
    EXPECT_EQ(file.problems.size(), 6u);
    // For a duplicate id the first text stays and the second is reported.
    EXPECT_EQ(file.texts.at(2101), "first");
    // An unknown escape is reported but its text is kept as written.
    EXPECT_EQ(file.texts.at(2102), "unknown \\q escape");
    EXPECT_EQ(file.texts.count(2120), 0u);
    EXPECT_EQ(file.version, "");
}

// Every string ID the program uses, with the conversions its callers fill in, in order.
struct RequiredText {
    std::uint32_t id;
    const char* placeholders;
};

std::vector<RequiredText> RequiredTexts()
{
    std::vector<RequiredText> texts = {
        {2134, "sss"},  {2135, "sss"}, {2138, "s"},  {2141, "d"},    {2142, "s"},   {2149, "dd"}, {2168, "s"},
        {2198, "dddd"}, {40001, "ss"}, {40002, "s"}, {40003, "sss"}, {40023, "s"},  {40024, "d"}, {40254, "sss"},
        {40255, "s"},   {40256, "ss"}, {40262, "d"}, {40263, "dd"},  {40264, "dd"},
    };
    const std::uint32_t plain[] = {
        2101,  2102,  2103,  2104,  2106,  2107,  2108,  2109,  2110,  2111,  2112,  2113,  2117,  2118,  2119,
        2120,  2123,  2125,  2126,  2127,  2128,  2129,  2130,  2131,  2132,  2133,  2137,  2139,  2144,  2145,
        2146,  2147,  2148,  2150,  2153,  2154,  2156,  2157,  2159,  2160,  2161,  2162,  2163,  2165,  2166,
        2169,  2170,  2171,  2173,  2190,  2191,  2192,  2193,  2194,  2195,  2196,  2197,  2199,  2200,  2201,
        2202,  2203,  2204,  2999,  3000,  3100,  3781,  3782,  61703, 40004, 40005, 40020, 40021, 40022, 40025,
        40170, 40250, 40251, 40252, 40253, 40257, 40258, 40259, 40260, 40261,
    };
    for (std::uint32_t id : plain)
        texts.push_back({id, ""});
    for (std::uint32_t id = 3001; id <= 3012; ++id)
        texts.push_back({id, ""});
    for (std::uint32_t id = 3050; id <= 3058; ++id)
        texts.push_back({id, ""});
    for (std::uint32_t id = 3101; id <= 3115; ++id)
        texts.push_back({id, ""});
    for (std::uint32_t id = 40141; id <= 40155; ++id)
        texts.push_back({id, ""});
    // How an update ended when not every station is verified, and the update cell's outcomes.
    texts.insert(texts.end(),
                 {{40200, "ds"}, {40201, "s"}, {40202, "ss"}, {40203, ""}, {40204, ""}, {40205, "s"}, {40206, ""}});
    return texts;
}

// Texts written to the update log: they bring their own line break.
const std::set<std::uint32_t> kLogTexts = {2130,  2131,  2132,  2133,  2134,  2135,  2137,  2138,
                                           2139,  2141,  2142,  2144,  2145,  40001, 40002, 40003,
                                           40010, 40011, 40200, 40206, 40303, 40304, 40350, 40718};

LanguageFile ShippedFile(const UiLanguage& language)
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    // When QUORFW_SOURCE_DIR is unset, the files are looked for under the current directory.
    const std::filesystem::path file = std::filesystem::path(source ? source : ".") / "lang" / language.fileName;
    auto parsed = ReadLanguageFile(file);
    EXPECT_TRUE(parsed.has_value()) << file;
    // A file that cannot be read fails the test and gives an empty LanguageFile, so the callers'
    // checks then report its texts as missing.
    return parsed.value_or(LanguageFile{});
}

TEST(ShippedLanguageFiles, EnglishHoldsEveryTextWithItsConversions)
{
    const LanguageFile english = ShippedFile(kEnglishLanguage);
    for (const std::string& problem : english.problems)
        ADD_FAILURE() << problem;
    for (const RequiredText& required : RequiredTexts()) {
        const auto it = english.texts.find(required.id);
        ASSERT_NE(it, english.texts.end()) << "missing text " << required.id;
        EXPECT_FALSE(it->second.empty()) << required.id;
        EXPECT_EQ(UiPlaceholders(it->second), required.placeholders) << required.id;
        // A text that takes no arguments may not hold '%' at all.
        if (*required.placeholders == '\0') {
            EXPECT_EQ(it->second.find('%'), std::string::npos) << "a text without arguments holds '%': " << required.id;
        }
    }
}

TEST(ShippedLanguageFiles, EveryLanguageMatchesEnglish)
{
    const LanguageFile english = ShippedFile(kEnglishLanguage);
    ASSERT_FALSE(english.texts.empty());
    EXPECT_FALSE(english.version.empty());
    for (const UiLanguage& language : {kGermanLanguage, kItalianLanguage, kHungarianLanguage}) {
        SCOPED_TRACE(std::string(language.fileName));
        const LanguageFile file = ShippedFile(language);
        for (const std::string& problem : file.problems)
            ADD_FAILURE() << problem;
        EXPECT_EQ(file.version, english.version);
        // Equal sizes, plus every English id being found below, mean both files hold exactly the
        // same ids.
        EXPECT_EQ(file.texts.size(), english.texts.size());
        for (const auto& [id, text] : english.texts) {
            const auto it = file.texts.find(id);
            if (it == file.texts.end()) {
                ADD_FAILURE() << "missing text " << id;
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << id;
            // Conversions must match English id by id, so a translation keeps the argument order
            // and types its callers pass.
            EXPECT_EQ(UiPlaceholders(it->second), UiPlaceholders(text)) << id;
        }
    }
}

TEST(ShippedLanguageFiles, LineBreaksAndSeparatorsWhereTheTextsGo)
{
    for (const UiLanguage& language : {kEnglishLanguage, kGermanLanguage, kItalianLanguage, kHungarianLanguage}) {
        SCOPED_TRACE(std::string(language.fileName));
        for (const auto& [id, text] : ShippedFile(language).texts) {
            const bool endsWithBreak = !text.empty() && text.back() == '\n';
            // A text ends in a line break exactly when it is one of kLogTexts.
            EXPECT_EQ(endsWithBreak, kLogTexts.count(id) == 1) << id;
            // These ids go into the log CSV, whose fields are not quoted, so ';', CR, LF or '"'
            // would break a line.
            const bool csvText = (id >= 3001 && id <= 3012) || (id >= 3050 && id <= 3058);
            if (csvText) {
                EXPECT_EQ(text.find_first_of(";\r\n\""), std::string::npos) << "CSV fields are not quoted: " << id;
            }
        }
    }
}

}  // namespace
}  // namespace quorfw
