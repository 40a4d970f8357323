/*
 * Checks the service report. ChooseVisit picks one unit's operations on one local day from a
 * newest-first history and returns them oldest first. ParseVisitDay accepts only dates that exist,
 * written in padded ISO form. ServiceReportHtml turns every value of the book into escaped text on
 * a page that references nothing outside itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/LocalDateTime.h"
#include "sitebook/ServiceReport.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/SiteBookSamples.h"

namespace quorfw {
namespace {

using namespace std::chrono;

using test::LocalMs;

HistoryEntry Entry(std::int64_t id, const std::string& unit, const char* localStart)
{
    // A sample scan record of the unit, starting at the given local time and wrapped with its
    // history id.
    return {id, unit, test::SampleRecord(OperationKind::Scan, unit, LocalMs(localStart))};
}

// A visit is one local calendar day at one installation, its operations oldest first; the
// days meet at local midnight.
TEST(ServiceReportTest, ChoosesTheOperationsOfOneLocalDayAtTheUnit)
{
    // As the book reads them: newest first.
    const std::vector<HistoryEntry> history = {
        Entry(5, "20000000000002", "2026-05-29T09:00"),  // another installation, a later day
        Entry(4, "10000000000001", "2026-05-28T18:30"),    Entry(3, "10000000000001", "2026-05-28T00:00:10"),
        Entry(2, "10000000000001", "2026-05-27T23:59:50"), Entry(1, "10000000000001", "2026-05-20T10:00"),
    };
    // Entries 2 and 3 lie twenty seconds apart across local midnight, so they belong to different
    // visits. Null ids mean no visit is expected, as for a day without any operation of the unit,
    // or for an unknown or empty serial.
    const struct {
        const char* unit;
        std::optional<year_month_day> day;
        std::optional<std::vector<std::int64_t>> ids;
    } cases[] = {
        {"10000000000001", year{2026} / 5 / 27, {{2}}},
        {"10000000000001", year{2026} / 5 / 28, {{3, 4}}},
        {"10000000000001", std::nullopt, {{3, 4}}},  // --last: the unit's newest day, not the book's
        {"10000000000001", year{2026} / 5 / 29, std::nullopt},
        {"10000000000001", year{2026} / 5 / 21, std::nullopt},
        {"30000000000003", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + (c.day ? VisitDayText(*c.day) : "last"));
        const std::optional<ServiceVisit> visit = ChooseVisit(c.unit, history, c.day);
        ASSERT_EQ(visit.has_value(), c.ids.has_value());
        if (!visit) {
            continue;
        }
        std::vector<std::int64_t> ids;
        for (const HistoryEntry& entry : visit->operations) {
            ids.push_back(entry.id);
        }
        // Ids come oldest first, the reverse of the history's order.
        EXPECT_EQ(ids, *c.ids);
        EXPECT_EQ(visit->unitSerial, c.unit);
        // Without a day, the expected day is that of entries 3 and 4, the unit's newest.
        EXPECT_EQ(VisitDayText(visit->day), VisitDayText(c.day.value_or(year{2026} / 5 / 28)));
    }
}

TEST(ServiceReportTest, VisitDayIsAnIsoDateThatExists)
{
    const struct {
        const char* text;
        const char* day;  // null: refused
    } cases[] = {
        {"2026-05-28", "2026-05-28"},  {"2028-02-29", "2028-02-29"}, {"2026-02-29", nullptr}, {"28.05.2026", nullptr},
        {"2026-05-28T10:00", nullptr}, {"2026-5-28", nullptr},       {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto day = ParseVisitDay(c.text);
        // Accepted texts must print back unchanged. A leap day passes only in a leap year, and
        // time parts, other field orders and unpadded months are refused.
        EXPECT_EQ(day ? VisitDayText(*day) : std::string("refused"), c.day ? c.day : "refused") << c.text;
    }
}

// Every value of the book reaches the page as text, never as markup, and the page loads
// nothing from elsewhere.
TEST(ServiceReportTest, HtmlEscapesTheBookAndStandsAlone)
{
    ASSERT_TRUE(test::UseBuiltEnglishTexts());
    const std::string hostile = "<script>alert('x')</script>&\"";
    // Expected escaping: < and > become &lt; and &gt;, ' becomes &#39;, & becomes &amp; and "
    // becomes &quot;.
    const std::string escaped = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;";
    ServiceVisit visit{hostile, year{2026} / 5 / 28, {}};
    // userDataFile and wiegand are optional, so only the parts a record has are set. The
    // stations[1] write needs the sample to hold at least two stations.
    for (const OperationKind kind : {OperationKind::Update, OperationKind::Backup, OperationKind::Wiegand}) {
        OperationRecord r = test::SampleRecord(kind, "10000000000001", LocalMs("2026-05-28T10:00"));
        r.technician = hostile;
        r.programVersion = hostile;
        r.found->stations[1].moduleName = hostile;
        r.found->stations[1].serial = hostile;
        if (r.userDataFile) {
            r.userDataFile->path = hostile;
            r.userDataFile->sha256 = hostile;
        }
        for (StationUpdate& u : r.updates) {
            u.serial = hostile;
        }
        if (r.wiegand) {
            r.wiegand->after.scanners = {hostile};
        }
        r.outcome = OperationOutcome::Failed;
        r.messageText = hostile;
        visit.operations.push_back({static_cast<std::int64_t>(visit.operations.size() + 1), hostile, r});
    }
    const std::string html = ServiceReportHtml(visit, LocalMs("2026-05-28T12:00"));
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("alert('x')"), std::string::npos);
    EXPECT_NE(html.find(escaped), std::string::npos);
    // Any of these would load something from elsewhere, so none may appear on the page.
    for (const char* external : {"src=", "href=", "url(", "@import", "<link"}) {
        EXPECT_EQ(html.find(external), std::string::npos) << external;
    }
    EXPECT_NE(html.find("<style>"), std::string::npos);
    EXPECT_NE(html.find("Version before"), std::string::npos);  // texts of the language file
}

}  // namespace
}  // namespace quorfw
