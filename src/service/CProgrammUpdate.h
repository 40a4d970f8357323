#pragma once

#include <filesystem>
#include <vector>

namespace quorfw {

// Installs a downloaded program update into the program folder: each file it names is
// replaced, its previous version kept beside it with ".old" appended. The new version
// takes effect at the next start.
//
// Never half done: every new file is written beside its target first, then a journal
// naming the targets is stored, and only then are the targets replaced. A run killed while
// replacing leaves the journal, and CompleteInterruptedProgramUpdate finishes the
// replacement from the prepared files at the next start.
class CProgrammUpdate {
public:
    // programFolder: the folder of the running program (ProgramFolder()), or a test's own.
    explicit CProgrammUpdate(std::filesystem::path programFolder);

    // True when every entry of the file was installed. A file that is damaged anywhere, an
    // entry whose name is not a plain file name or names a folder, or a folder the user
    // cannot write fails before anything is touched. keepAs: once installed, the update
    // file is renamed to it (the download's own name, so a run killed before that point
    // fetches and installs the update again); empty: the file stays where it is.
    [[nodiscard]] bool Install(const std::filesystem::path& updateFile, const std::filesystem::path& keepAs = {});

    // The targets of the entries processed by the last Install.
    const std::vector<std::filesystem::path>& Targets() const { return targets_; }

    // Tests: the next Install stops after replacing this many files, leaving the folder as a
    // kill at that moment would.
    void StopAfterFiles(int count) { stopAfterFiles_ = count; }

private:
    std::filesystem::path programFolder_;
    std::vector<std::filesystem::path> targets_;
    int stopAfterFiles_ = -1;
};

// Finishes an installation that was killed while it replaced files (the journal is still
// there), so the program folder never stays a mix of two versions. Called at every start
// and before every installation; true when one was finished.
bool CompleteInterruptedProgramUpdate(const std::filesystem::path& programFolder);

// The program folder belongs to the system's package manager: it lies under /usr, or the
// user cannot write it. A program update is then left to the package manager.
[[nodiscard]] bool IsPackagedProgramFolder(const std::filesystem::path& programFolder);

}  // namespace quorfw
