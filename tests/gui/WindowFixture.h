#pragma once

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalDateTime.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/InstallationManifest.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimulatedBus.h"
#include "base/SettingsStore.h"
#include "base/UiStrings.h"
#include "bus/ConverterHub.h"
#include "bus/Transport.h"
#include "base/Clock.h"
#include "cli/ServiceReportFile.h"
#include "gui/CModuleUpdate2Dlg.h"
#include "gui/WindowPrompts.h"
#include "sim/SimConverter.h"
#include "tools/PackageManifest.h"

namespace quorfw::test {

// Answers the window's message boxes from a script and records what was asked.
class ScriptedPrompts final : public WindowPrompts {
public:
    std::vector<std::uint32_t> messages;
    std::vector<std::uint32_t> questions;
    std::vector<std::string> questionTexts;
    std::vector<std::string> messageTexts;
    std::vector<MessageLook> messageLooks;
    std::deque<bool> yesNoAnswers;  // empty: No
    bool okCancelAnswer = true;
    // The files the file dialogs answer, in turn; empty: cancelled. What they were asked.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    // How many messages had been shown when each file dialog was asked for.
    std::vector<std::size_t> messagesBeforeFile;

    void Message(QWidget*, std::uint32_t id, const std::string& text, MessageLook look) override
    {
        messages.push_back(id);
        messageTexts.push_back(text);
        messageLooks.push_back(look);
    }
    bool AskYesNo(QWidget*, std::uint32_t id, const std::string& text) override
    {
        questions.push_back(id);
        questionTexts.push_back(text);
        if (yesNoAnswers.empty()) {
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    bool AskOkCancel(QWidget*, std::uint32_t id, const std::string& text) override
    {
        questions.push_back(id);
        questionTexts.push_back(text);
        return okCancelAnswer;
    }
    std::optional<std::string> ChooseSaveFile(QWidget*, const FileDialogRequest& request) override
    {
        return AnswerFile(request);
    }
    std::optional<std::string> ChooseOpenFile(QWidget*, const FileDialogRequest& request) override
    {
        return AnswerFile(request);
    }
    std::optional<std::string> AnswerFile(const FileDialogRequest& request)
    {
        fileRequests.push_back(request);
        messagesBeforeFile.push_back(messages.size());
        if (fileAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    // The boxes with choices asked for, and the answers they get in turn (empty: closed, -1).
    std::vector<std::uint32_t> choiceBoxes;
    std::vector<std::vector<std::string>> choices;
    std::deque<int> choiceAnswers;
    int Choose(QWidget*, std::uint32_t id, const std::string&, const std::vector<std::string>& offered) override
    {
        choiceBoxes.push_back(id);
        choices.push_back(offered);
        if (choiceAnswers.empty()) {
            return -1;
        }
        const int answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    // The folders the folder dialog answers, in turn; empty: cancelled.
    std::deque<std::optional<std::string>> folderAnswers;
    std::optional<std::string> ChooseFolder(QWidget*, const std::string&, const std::string&) override
    {
        if (folderAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }

    [[nodiscard]] bool Shown(std::uint32_t id) const
    {
        return std::find(messages.begin(), messages.end(), id) != messages.end();
    }
};

// Converters that are listed but never answer.
class ListedConverters final : public Transport {
public:
    explicit ListedConverters(std::vector<std::string> ids) : ids_(std::move(ids)) {}
    // Converters plugged in or pulled out: the next enumeration lists these.
    void Set(std::vector<std::string> ids) { ids_ = std::move(ids); }
    std::vector<std::string> Enumerate() override { return ids_; }
    bool Open(const std::string&, std::uint32_t) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool Write(std::span<const std::uint8_t>) override { return false; }
    std::optional<std::vector<std::uint8_t>> ReadFrame(std::uint32_t) override { return std::nullopt; }

private:
    std::vector<std::string> ids_;
};

// Runs a command from the toolbar, as a click does, and waits until its worker has ended:
// true when it started and ended successfully.
inline bool RunToEnd(CModuleUpdate2Dlg& dlg, std::uint32_t command, int timeoutMs = 60000)
{
    dlg.CommandAction(command)->trigger();
    if (!dlg.OperationRunning()) {
        return false;
    }
    QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
    return ended.wait(timeoutMs) && ended.first().first().toBool();
}

// Section versions newer than the built-in installation's (unit, scanner type 5, scanner
// type 6, keypad): a package with them offers an update.
inline const std::vector<std::string> kNewerVersions{"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.0.5"};

// A control of a window or dialog by its control id; a missing one ends the test program.
template <typename W = QLineEdit>
W* Control(QWidget& parent, int id)
{
    W* control = parent.findChild<W*>(QString::number(id));
    if (control == nullptr) {
        qFatal("control %d is missing", id);
    }
    return control;
}

// A package for the built-in simulated installation with these section versions (unit,
// scanner type 5, scanner type 6, keypad), images kept small.
inline std::string InstallationPackageManifest(const std::string& name, const std::vector<std::string>& versions,
                                               const std::string& articles = "100301 200501 200601 300701")
{
    return InstallationManifest(PackageVersions{versions.at(0), versions.at(1), versions.at(2), versions.at(3)}, name,
                                articles);
}

// A package folder of its own, in-memory settings pointing at it, the built-in simulated
// installation on a virtual clock, scripted message boxes; the window is made on demand.
class WindowBench : public SimulatedBus {
public:
    explicit WindowBench(const std::string& name)
        : SimulatedBus(InstallationConfig::Default(), 7),
          folder_("quorfw-gui-" + std::to_string(::getpid()) + "-" + name)
    {
        std::filesystem::create_directories(programFolder());
        (void)settings.WriteString(kSettingPath, folder_.Path().string() + "/");
        (void)settings.WriteInt(kSettingShowDownload, 0);
        // A recent update check: no reminder, which would set "ShowDownload" again and open
        // the (window-modal) options dialog half a second after start.
        (void)settings.WriteString(kSettingLastUpdate, FormatLocalDateTime(clock.WallTime()));
        (void)ServeOn(hub);
    }
    ~WindowBench() { dlg.reset(); }
    WindowBench(const WindowBench&) = delete;
    WindowBench& operator=(const WindowBench&) = delete;

    bool AddPackage(const std::string& fileName, const std::string& manifest)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!BuildPackageFromManifest(manifest, folder_.Path(), false, bytes, error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        std::ofstream out(folder_ / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out.good();
    }

    CModuleUpdate2Dlg& Open(Transport* transport = nullptr)
    {
        dlg = std::make_unique<CModuleUpdate2Dlg>(WindowContext{settings, env, clock,
                                                                transport != nullptr ? *transport : hub, prompts,
                                                                folder_ / "no-baud-rate-file",
                                                                [this](const QUrl& url) {
                                                                    openedUrls.push_back(url);
                                                                    return true;
                                                                },
                                                                programFolder(), siteBook, siteBookReader,
                                                                WriteServiceReportFile});
        dlg->show();
        return *dlg;
    }

    [[nodiscard]] std::string ReadFile(const std::string& name) const { return folder_.Read(name); }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_.Path(); }
    // Where a program update from the update service is installed: beside the packages.
    [[nodiscard]] std::filesystem::path programFolder() const { return folder_ / "program"; }

    ConverterHub hub;
    MemorySettingsStore settings;
    ScriptedPrompts prompts;
    std::vector<QUrl> openedUrls;
    // No variables unless a test gives some but the backup store, in the bench's folder: no home
    // folder, so the safety backups and visit reports are never written outside the bench.
    EnvironmentLookup env = [this](const char* name) {
        return std::string_view(name) == "QUORFW_BACKUPS" ? std::optional<std::string>((folder_ / "Backups").string())
                                                          : std::optional<std::string>{};
    };
    // None unless a test gives one: the window's tests leave no book behind.
    std::shared_ptr<SiteBookRecorder> siteBook = std::make_shared<NullSiteBookRecorder>();
    std::shared_ptr<SiteBook> siteBookReader;
    std::unique_ptr<CModuleUpdate2Dlg> dlg;

private:
    ScratchFolder folder_;
};

}  // namespace quorfw::test
