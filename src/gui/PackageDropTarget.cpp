/*
 * Lets the window take files dragged onto it. An event filter on the window accepts a drag or a
 * drop only while folderIfIdle_ yields a folder and the data holds at least one local-file URL. On
 * a drop it collects the local paths and queues Drop for after the event returns. Drop asks
 * folderIfIdle_ again and hands the files to DropPackages along with a yes/no question for
 * replacing a file. It passes any nonzero copy count to copied_ and gathers everything that was
 * not copied into one error message.
 */
#include "gui/PackageDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <vector>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/WindowPrompts.h"
#include "model/PackageDrop.h"

namespace quorfw {

PackageDropTarget::PackageDropTarget(QWidget& window, WindowPrompts& prompts,
                                     std::function<std::optional<std::filesystem::path>()> folderIfIdle,
                                     std::function<void(const PackageDropOutcome&)> copied)
    : QObject(&window),
      window_(window),
      prompts_(prompts),
      folderIfIdle_(std::move(folderIfIdle)),
      copied_(std::move(copied))
{
    // Qt delivers drag events only to a widget that accepts drops; the filter installed next then
    // handles them in place of the window's own handlers.
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool PackageDropTarget::Takes(const QMimeData* data) const
{
    // This runs on every DragMove as well, so a drag begun while idle is refused as soon as an
    // operation starts.
    if (data == nullptr || !data->hasUrls() || !folderIfIdle_()) {
        return false;
    }
    // One local file is enough: a drag holding a web URL and a local file is taken, and the drop
    // keeps only the local one.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

bool PackageDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other watched object pass through untouched.
    if (watched != &window_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (Takes(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Returning true marks the event as handled here, so the window's own drag handlers never
        // see it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!Takes(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        std::vector<std::filesystem::path> files;
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile()) {
                files.emplace_back(url.toLocalFile().toStdString());
            }
        }
        // After the drop has returned: a question now would hold the dragging program up.
        QMetaObject::invokeMethod(
            this, [this, files] { Drop(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void PackageDropTarget::Drop(const std::vector<std::filesystem::path>& files)
{
    // An operation may have started in between.
    const std::optional<std::filesystem::path> folder = folderIfIdle_();
    // If the window became busy before this queued call ran, nothing is copied and nothing is
    // said.
    if (!folder) {
        return;
    }
    const PackageDropOutcome outcome = DropPackages(files, *folder, [this](const std::string& name) {
        return prompts_.AskYesNo(&window_, kTextDropReplace, FormatUiString(kTextDropReplace, name));
    });
    // copied_ runs only when at least one file landed, even if others failed.
    if (outcome.copied > 0) {
        copied_(outcome);
    }
    // Each line of the outcome, one reason per file not copied, goes under the heading text in a
    // single error box.
    if (!outcome.allCopied) {
        std::string text = LoadUiString(kTextDropNotAllCopied);
        for (const std::string& line : outcome.lines) {
            text += "\n" + line;
        }
        prompts_.Message(&window_, kTextDropNotAllCopied, text, MessageLook::Error);
    }
}

}  // namespace quorfw
