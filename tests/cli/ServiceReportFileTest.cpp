#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/ServiceReportFile.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SiteBookSamples.h"

namespace quorfw {
namespace {

struct PdfWord {
    double xMin = 0;
    double xMax = 0;
    std::string text;
};

// The words of the PDF's first page with their boxes (pdftotext -bbox), and the page's width.
std::vector<PdfWord> FirstPageWords(const std::filesystem::path& pdf, const std::filesystem::path& scratch,
                                    double& pageWidth)
{
    const test::ProcessResult result =
        test::RunProgram({"/usr/bin/pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"}, {}, scratch);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::smatch page;
    pageWidth =
        std::regex_search(result.out, page, std::regex("<page width=\"([0-9.]+)\"")) ? std::stod(page[1].str()) : 0;
    std::vector<PdfWord> words;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), word); it != std::sregex_iterator();
         ++it) {
        words.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()), (*it)[3].str()});
    }
    return words;
}

// A visit with an update of the unit and two modules, a backup to a long path and a Wiegand
// change: in every language the page keeps 2 cm on the right (the tables once ran past it)
// and a station's outcome stays one word (Italian "verificato" was split).
TEST(ServiceReportFileTest, ThePdfKeepsToTheTextWidthInEveryLanguage)
{
    const std::string unit = "10030100001234";
    const std::int64_t startMs = 1'793'000'000'000;
    ServiceVisit visit{unit, {}, {}};
    OperationRecord update = test::SampleRecord(OperationKind::Update, unit, startMs);
    update.updates.insert(update.updates.begin(),
                          {kUnitStationSlot, unit, 3, 2050310, 2050400, StationOutcome::Verified, 10000});
    OperationRecord backup = test::SampleRecord(OperationKind::Backup, unit, startMs + 60'000);
    backup.userDataFile->path = "/home/technician/Documents/Customers/Example-Site-North/backups/2026-11-02-unit.bin";
    visit.operations = {{1, unit, update},
                        {2, unit, backup},
                        {3, unit, test::SampleRecord(OperationKind::Wiegand, unit, startMs + 120'000)}};
    visit.day = VisitDayOf(startMs);

    const test::ScratchFolder scratch;
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "hu_HU.UTF-8", "it_IT.UTF-8"}) {
        ASSERT_TRUE(test::UseBuiltTexts(locale));
        const std::filesystem::path pdf = scratch.Path() / (std::string(locale, 2) + ".pdf");
        std::string error;
        ASSERT_TRUE(WriteServiceReportFile(visit, pdf, startMs, error)) << error;
        double pageWidth = 0;
        const std::vector<PdfWord> words = FirstPageWords(pdf, scratch.Path(), pageWidth);
        ASSERT_NEAR(pageWidth, 595.3, 0.5) << locale;  // A4 in points
        ASSERT_GT(words.size(), 50u) << locale;
        const double rightMargin = pageWidth - 56.7;  // 2 cm
        for (const PdfWord& w : words) {
            EXPECT_LE(w.xMax, rightMargin + 1) << locale << ": \"" << w.text << "\" runs into the margin";
        }
        const std::string verified = LoadUiString(kTextReportStationVerified);
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == verified; }), 2)
            << locale << ": " << verified;
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.text == backup.userDataFile->path;
        })) << locale;
    }
}

}  // namespace
}  // namespace quorfw
