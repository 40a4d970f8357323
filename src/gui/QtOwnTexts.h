#pragma once

#include <string_view>

class QCoreApplication;

namespace quorfw {

// Loads Qt's own texts (the buttons of standard dialogs, the file dialog, context menus) in
// the language the program's texts use, from the system's Qt translations. English, or a
// language the system has no Qt translation for, keeps Qt's built-in English; false then.
bool InstallQtOwnTexts(QCoreApplication& application, std::string_view languageCode);

}  // namespace quorfw
