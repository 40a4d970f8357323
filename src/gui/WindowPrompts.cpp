/*
 * Implements WindowPrompts with Qt's modal message boxes and file dialogs. Boxes take the parent
 * window's title as caption, except the plain message, and the string ids are unused here. Yes/No
 * and OK/Cancel questions default to the negative button, and file dialogs return the first
 * selected path. Choose maps the clicked button back to its index through the "choice" property
 * that NewChoiceBox sets.
 */
#include "gui/WindowPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "model/MessageKind.h"

namespace quorfw {

namespace {

QString Caption(QWidget* parent)
{
    // Without a parent the caption is empty.
    return parent != nullptr ? parent->windowTitle() : QString();
}

}  // namespace

MessageLook LookOf(std::uint32_t stringId)
{
    // Information is also the fallback after the switch. A MessageKind value outside the three
    // cases still gets the information look.
    switch (MessageKindOf(stringId)) {
    case MessageKind::Error:
        return MessageLook::Error;
    case MessageKind::Plain:
        return MessageLook::Plain;
    case MessageKind::Information:
        break;
    }
    return MessageLook::Information;
}

void MessageBoxPrompts::Message(QWidget* parent, std::uint32_t, const std::string& text, MessageLook look)
{
    const QString message = QString::fromStdString(text);
    switch (look) {
    case MessageLook::Information:
        QMessageBox::information(parent, Caption(parent), message);
        return;
    case MessageLook::Error:
        QMessageBox::critical(parent, Caption(parent), message);
        return;
    case MessageLook::Plain: {
        // NoIcon and an empty title give the plain look. exec blocks until the box is closed.
        QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, parent);
        box.exec();
        return;
    }
    }
}

bool MessageBoxPrompts::AskYesNo(QWidget* parent, std::uint32_t, const std::string& text)
{
    // No is the default button, so pressing Enter without choosing answers false.
    return QMessageBox::question(parent, Caption(parent), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxPrompts::AskOkCancel(QWidget* parent, std::uint32_t, const std::string& text)
{
    return QMessageBox::question(parent, Caption(parent), QString::fromStdString(text),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

namespace {

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts only an existing file, while a save dialog accepts any name. For
    // example, a name "log" typed in the export dialog becomes "log.csv" through the default
    // suffix.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    dialog.setNameFilter(QString::fromStdString(request.nameFilters));
    // A cancelled dialog and one accepted with no selection both yield nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> MessageBoxPrompts::ChooseSaveFile(QWidget* parent, const FileDialogRequest& request)
{
    return RunFileDialog(parent, request, true);
}

std::optional<std::string> MessageBoxPrompts::ChooseOpenFile(QWidget* parent, const FileDialogRequest& request)
{
    return RunFileDialog(parent, request, false);
}

QMessageBox* NewChoiceBox(QWidget* parent, const std::string& text, const std::vector<std::string>& choices)
{
    auto* box = new QMessageBox(QMessageBox::Information, Caption(parent), QString::fromStdString(text),
                                QMessageBox::NoButton, parent);
    QPushButton* first = nullptr;
    QPushButton* last = nullptr;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Each button gets AcceptRole and its index as the "choice" property; choices
        // {"A","B","C"} give 0, 1 and 2. first keeps the first button added, last the latest.
        last = box->addButton(QString::fromStdString(choices[i]), QMessageBox::AcceptRole);
        last->setProperty("choice", static_cast<int>(i));
        first = first != nullptr ? first : last;
    }
    // An empty list adds no buttons, so neither a default nor an escape button is set.
    if (first != nullptr) {
        box->setDefaultButton(first);
        // Escape closes the box as the last choice does: "later".
        box->setEscapeButton(last);
    }
    return box;
}

int MessageBoxPrompts::Choose(QWidget* parent, std::uint32_t, const std::string& text,
                              const std::vector<std::string>& choices)
{
    // The unique_ptr deletes the box when Choose returns, and deleting a child widget also removes
    // it from its parent.
    std::unique_ptr<QMessageBox> box(NewChoiceBox(parent, text, choices));
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    // No click, or a click on a button without the property, gives -1. Escape presses the last
    // button, so with three choices it returns 2.
    return clicked != nullptr && clicked->property("choice").isValid() ? clicked->property("choice").toInt() : -1;
}

std::optional<std::string> MessageBoxPrompts::ChooseFolder(QWidget* parent, const std::string& title,
                                                           const std::string& start)
{
    const QString folder =
        QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(start));
    // The dialog gives an empty string on cancel, which becomes nullopt.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder.toStdString();
}

}  // namespace quorfw
