/*
 * Writes the report of one past visit from the site book. The arguments are checked first, all as
 * usage errors: unit, output file, --visit and --last together, output format, then the date. Next
 * it reads the book's history for the unit, chooses the visit on the given day or, with no day,
 * the last, and writes the file. Failures after the argument checks exit with kExitFailed. On
 * success the file, unit, day and number of operations go out as JSON or as one text line.
 */
#include <string>

#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliSiteBook.h"
#include "cli/CliVerbs.h"
#include "cli/ServiceReportFile.h"
#include "sitebook/ServiceReport.h"

namespace quorfw {

// quorfwupdate service-report: the report of one visit at an installation, as HTML or PDF.
int RunServiceReportVerb(const CliArguments& arguments, CliContext& context)
{
    constexpr const char* kVerb = "quorfwupdate service-report: ";
    if (!arguments.unit) {
        context.err << kVerb << "--unit SERIAL is needed\n";
        return kExitUsage;
    }
    if (!arguments.out) {
        context.err << kVerb << "--out FILE is needed (.pdf or .html)\n";
        return kExitUsage;
    }
    // --last is only checked against --visit here. Without --visit the day stays empty, which asks
    // ChooseVisit for the last day either way.
    if (arguments.visit && arguments.last) {
        context.err << kVerb << "give --visit DATE or --last, not both\n";
        return kExitUsage;
    }
    if (!ServiceReportFormatOf(*arguments.out)) {
        context.err << kVerb << "the report is written as .pdf or .html, not " << *arguments.out << '\n';
        return kExitUsage;
    }
    std::optional<std::chrono::year_month_day> day;
    if (arguments.visit) {
        // A --visit that does not parse is a usage error, reported before the site book is opened.
        day = ParseVisitDay(*arguments.visit);
        if (!day) {
            context.err << kVerb << "--visit needs a date as yyyy-mm-dd: " << *arguments.visit << '\n';
            return kExitUsage;
        }
    }

    const std::shared_ptr<SiteBook> book = OpenCliSiteBook(context);
    if (!book) {
        context.err << kVerb << "no home folder for the site book; set QUORFW_SITEBOOK\n";
        return kExitFailed;
    }
    HistoryFilter filter;
    filter.unitSerial = arguments.unit;
    std::string error;
    // An empty result means a read failure with error filled in. An empty list means the unit is
    // unknown, and the two are told apart below.
    const auto history = book->History(filter, error);
    if (!history) {
        context.err << kVerb << book->File().string() << ": " << error << '\n';
        return kExitFailed;
    }
    if (history->empty()) {
        context.err << kVerb << "the site book knows no installation with unit " << *arguments.unit << '\n';
        return kExitFailed;
    }
    const std::optional<ServiceVisit> visit = ChooseVisit(*arguments.unit, *history, day);
    if (!visit) {
        // With no --visit, value_or prints the phrase in place of a date.
        context.err << kVerb << "no operations at unit " << *arguments.unit << " on "
                    << arguments.visit.value_or("its last day") << '\n';
        return kExitFailed;
    }

    // Wall time in milliseconds since the epoch, handed to the report writer.
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(context.clock.WallTime().time_since_epoch()).count();
    // The writer reports a failure through error, which is reused from the history read.
    if (!WriteServiceReportFile(*visit, *arguments.out, nowMs, error)) {
        context.err << kVerb << error << '\n';
        return kExitFailed;
    }

    if (arguments.json) {
        CliJson& json = context.result;
        json["file"] = *arguments.out;
        json["unit"] = visit->unitSerial;
        json["visit"] = VisitDayText(visit->day);
        json["operations"] = visit->operations.size();
    } else {
        context.out << "Service report of unit " << visit->unitSerial << ", visit " << VisitDayText(visit->day) << " ("
                    << visit->operations.size() << " operations): " << *arguments.out << '\n';
    }
    return kExitOk;
}

}  // namespace quorfw
