#include "cli/ServiceReportFile.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

#include <cstdlib>
#include <memory>

#include "base/AtomicFileWrite.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"

namespace quorfw {

namespace {

// The command line has no application object: one for the rest of the process, on the
// offscreen platform unless a display is there or the user chose a platform.
void EnsureGuiApplication()
{
    if (QGuiApplication::instance() != nullptr) {
        return;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        (void)setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    static int argc = 1;
    static char name[] = "quorfwupdate";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

std::vector<std::uint8_t> RenderHtmlAsPdf(const std::string& html, const std::string& title, std::string& error)
{
    EnsureGuiApplication();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly)) {
            error = "cannot lay out the PDF in memory";
            return {};
        }
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator(QStringLiteral("quorfwupdate"));
        // The document keeps 2 cm around its text on each page and numbers the pages itself
        // (QTextDocument::print): the writer adds no margins of its own, so the tables get
        // the whole 17 cm of A4 text width.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        QTextDocument document;
        // Without ligatures: a reader who copies "verified" out of the PDF gets those letters.
        QFont font = document.defaultFont();
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        // Lines break at spaces only: a narrow column widens rather than split a word
        // ("verifi-cato"); the report's columns are chosen so that the tables still fit.
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setHtml(QString::fromStdString(html));
        document.print(&writer);
    }
    if (bytes.isEmpty()) {
        error = "the PDF writer produced nothing";
        return {};
    }
    return {bytes.begin(), bytes.end()};
}

bool WriteServiceReportFile(const ServiceVisit& visit, const std::filesystem::path& file, std::int64_t writtenMs,
                            std::string& error)
{
    const std::optional<ServiceReportFormat> format = ServiceReportFormatOf(file);
    if (!format) {
        error = "the report is written as .pdf or .html, not " + file.string();
        return false;
    }
    const std::string html = ServiceReportHtml(visit, writtenMs);
    std::vector<std::uint8_t> bytes;
    if (*format == ServiceReportFormat::Pdf) {
        bytes = RenderHtmlAsPdf(html, LoadUiString(kTextReportTitle) + " " + visit.unitSerial, error);
        if (bytes.empty()) {
            return false;
        }
    } else {
        bytes.assign(html.begin(), html.end());
    }
    const FileWriteResult written = WriteFileAtomically(file, bytes);
    if (!written) {
        error = written.failure;
        return false;
    }
    return true;
}

}  // namespace quorfw
