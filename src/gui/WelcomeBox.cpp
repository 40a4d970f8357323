/*
 * Runs the welcome box of a fresh installation with three buttons: download, choose another
 * folder, or later. The index returned by WindowPrompts::Choose is turned into a WelcomeAnswer,
 * and only the folder choice opens a second dialog.
 */
#include "gui/WelcomeBox.h"

#include <algorithm>
#include <vector>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/WindowPrompts.h"
#include "model/ToolbarCommands.h"

namespace quorfw {

WelcomeAnswer AskWelcome(WindowPrompts& prompts, QWidget* parent, const std::string& packageFolder)
{
    // "Download" as the toolbar names the command it leads to.
    const auto download = std::find_if(kToolbarCommands.begin(), kToolbarCommands.end(),
                                       [](const ToolbarCommand& c) { return c.command == kCommandOptions; });
    // The first button uses the toolbar's own label for the options command, so both read alike.
    // The order of this vector fixes the indices handled below.
    const std::vector<std::string> choices{LoadUiString(download->textId), LoadUiString(kTextWelcomeChooseFolder),
                                           LoadUiString(kTextWelcomeLater)};
    WelcomeAnswer answer;
    // Index 0 means download and 1 means another folder. Index 2 (later) and -1 (box closed) fall
    // to default and leave the answer empty.
    switch (prompts.Choose(parent, kTextWelcome, FormatUiString(kTextWelcome, packageFolder), choices)) {
    case 0:
        answer.download = true;
        break;
    case 1:
        answer.folder = prompts.ChooseFolder(parent, LoadUiString(kTextChooseFolderTitle), packageFolder);
        // A chosen "/data/pkg" becomes "/data/pkg/", while one already ending in '/' is kept as
        // is. A cancelled dialog leaves folder empty.
        if (answer.folder && !answer.folder->ends_with('/')) {
            *answer.folder += '/';
        }
        break;
    default:
        break;
    }
    return answer;
}

}  // namespace quorfw
