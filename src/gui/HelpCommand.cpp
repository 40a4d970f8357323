/*
 * Opens the program's help file in the desktop's viewer: the file is picked by the UI language in
 * effect, checked to exist, and handed to the opener as a local file URL; when that fails,
 * RunHelpCommand shows a warning box.
 */
#include "gui/HelpCommand.h"

#include <system_error>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

#include "base/StartupFiles.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/GuiText.h"

namespace quorfw {

UrlOpener DesktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

std::filesystem::path ProgramHelpFile()
{
    const UiTexts* texts = ProcessUiTexts();
    // Without loaded UI texts, the language comes from the locale named in the environment.
    const UiLanguage language =
        texts ? texts->Language() : SelectUiLanguage(LocaleNameFromEnvironment(SystemEnvironment()));
    return HelpFilePath(ProgramFolder(), language);
}

bool LaunchHelp(const std::filesystem::path& helpFile, const UrlOpener& open)
{
    // A missing file would only show up as an error page of the viewer, if at all.
    std::error_code ec;
    // An empty path, a path that is not a regular file or cannot be checked, and an empty opener
    // all give false.
    if (helpFile.empty() || !std::filesystem::is_regular_file(helpFile, ec) || !open)
        return false;
    return open(QUrl::fromLocalFile(QString::fromStdString(helpFile.string())));
}

bool RunHelpCommand(QWidget* parent, const std::filesystem::path& helpFile, const UrlOpener& open)
{
    if (LaunchHelp(helpFile, open))
        return true;
    QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(), UiText(kTextHelpFailed));
    return false;
}

}  // namespace quorfw
