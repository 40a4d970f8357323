#include "gui/DesktopWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/StartupFiles.h"
#include "base/StopSignals.h"
#include "base/UiLanguage.h"
#include "gui/CModuleUpdate2Dlg.h"
#include "gui/QtOwnTexts.h"
#include "gui/WindowPrompts.h"
#include "sitebook/SiteBook.h"
#include "sitebook/SiteBookLocation.h"

namespace quorfw {

namespace {

// Nested message boxes are two deep at most; the bound keeps a box that refuses to close
// from holding the signal up.
constexpr int kModalsClosedAtMost = 8;

constexpr const char* kNoDisplayText =
    "quorfwupdate: no display to open the window on. The command line works without one:\n"
    "  quorfwupdate help\n";

bool Named(const EnvironmentLookup& env, const char* name)
{
    const auto value = env(name);
    return value && !value->empty();
}

// A display that is named but cannot be reached makes the platform set-up fail fatally;
// the program then ends as it does without a display instead of aborting.
void PlatformMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplayText, stderr);
        std::_Exit(kExitNoDisplay);
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

bool DisplayAvailable(const EnvironmentLookup& env)
{
    return Named(env, "QT_QPA_PLATFORM") || Named(env, "DISPLAY") || Named(env, "WAYLAND_DISPLAY");
}

int RunDesktopWindow(int& argc, char** argv, const DesktopWindowSetup& setup)
{
    if (!DisplayAvailable(setup.env)) {
        std::fputs(kNoDisplayText, stderr);
        return kExitNoDisplay;
    }
    const QtMessageHandler previous = qInstallMessageHandler(PlatformMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    (void)InstallQtOwnTexts(application, SelectUiLanguage(LocaleNameFromEnvironment(setup.env)).code);

    // SIGINT, SIGTERM and SIGHUP close the window as a confirmed close does: the running
    // operation stops the cooperative way. One before the window exists, or a further one
    // while that close waits for the worker, ends the program at once.
    StopSignals stopSignals(false);
    std::unique_ptr<QSocketNotifier> notifier;
    CModuleUpdate2Dlg* window = nullptr;
    if (stopSignals.Installed()) {
        notifier = std::make_unique<QSocketNotifier>(stopSignals.ReadFd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            while (const int signal = stopSignals.TakeSignal()) {
                if (window == nullptr) {
                    StopSignals::EndBy(signal);
                }
                CModuleUpdate2Dlg* closing = std::exchange(window, nullptr);
                // A message box or question open now would keep the program waiting for a
                // click; closed, it answers as its Escape does (a question: no).
                for (int i = 0; i < kModalsClosedAtMost; ++i) {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (modal == nullptr || modal == closing) {
                        break;
                    }
                    modal->close();
                }
                closing->CloseWithoutAsking();
            }
        });
    }

    MessageBoxPrompts prompts;
    WindowContext context{setup.settings, setup.env,          setup.clock,        setup.transport,
                          prompts,        setup.baudRateFile, DesktopUrlOpener(), ProgramFolder()};
    if (const std::filesystem::path book = SiteBookFile(setup.env); !book.empty()) {
        auto siteBook = std::make_shared<SiteBook>(book, setup.clock);
        context.siteBook = siteBook;
        context.siteBookReader = siteBook;
    }
    context.writeReport = setup.writeReport;
    CModuleUpdate2Dlg dlg(std::move(context));
    window = &dlg;
    dlg.exec();
    return 0;
}

}  // namespace quorfw
