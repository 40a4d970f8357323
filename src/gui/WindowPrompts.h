#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace quorfw {

// How a message box looks: the window's caption with the information or the error icon, or
// a plain box without caption and icon.
enum class MessageLook { Information, Error, Plain };

// How the message of this string id looks.
[[nodiscard]] MessageLook LookOf(std::uint32_t stringId);

// What a file dialog asks for: its title, the extension added to a name typed without one,
// and the name filters in Qt's form ("bin Files (*.bin);;All Files (*.*)").
struct FileDialogRequest {
    std::string title;
    std::string defaultSuffix;
    std::string nameFilters;
};

// The message boxes and file dialogs of the main window and its dialogs. A seam so that
// window tests answer them without a modal loop; the program uses MessageBoxPrompts.
class WindowPrompts {
public:
    virtual ~WindowPrompts() = default;

    virtual void Message(QWidget* parent, std::uint32_t stringId, const std::string& text,
                         MessageLook look = MessageLook::Information) = 0;
    // Yes / No; true for Yes.
    [[nodiscard]] virtual bool AskYesNo(QWidget* parent, std::uint32_t stringId, const std::string& text) = 0;
    // OK / Cancel; true for OK.
    [[nodiscard]] virtual bool AskOkCancel(QWidget* parent, std::uint32_t stringId, const std::string& text) = 0;
    // The file to write (the dialog asks before it overwrites one) or to read; nullopt when
    // the user cancels.
    [[nodiscard]] virtual std::optional<std::string> ChooseSaveFile(QWidget* parent,
                                                                    const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::optional<std::string> ChooseOpenFile(QWidget* parent,
                                                                    const FileDialogRequest& request) = 0;
    // A message with a button per choice, the first the default: the index of the one
    // chosen, -1 when the box was closed without a choice.
    [[nodiscard]] virtual int Choose(QWidget* parent, std::uint32_t stringId, const std::string& text,
                                     const std::vector<std::string>& choices) = 0;
    // An existing folder, starting in `start`; nullopt when the user cancels.
    [[nodiscard]] virtual std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title,
                                                                  const std::string& start) = 0;
};

// The box MessageBoxPrompts::Choose runs: one button per choice, the first the default,
// Escape the last. Owned by the parent.
[[nodiscard]] QMessageBox* NewChoiceBox(QWidget* parent, const std::string& text,
                                        const std::vector<std::string>& choices);

class MessageBoxPrompts final : public WindowPrompts {
public:
    void Message(QWidget* parent, std::uint32_t stringId, const std::string& text,
                 MessageLook look = MessageLook::Information) override;
    [[nodiscard]] bool AskYesNo(QWidget* parent, std::uint32_t stringId, const std::string& text) override;
    [[nodiscard]] bool AskOkCancel(QWidget* parent, std::uint32_t stringId, const std::string& text) override;
    [[nodiscard]] std::optional<std::string> ChooseSaveFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<std::string> ChooseOpenFile(QWidget* parent, const FileDialogRequest& request) override;
    [[nodiscard]] int Choose(QWidget* parent, std::uint32_t stringId, const std::string& text,
                             const std::vector<std::string>& choices) override;
    [[nodiscard]] std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title,
                                                          const std::string& start) override;
};

}  // namespace quorfw
