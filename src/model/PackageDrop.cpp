/*
 * Checks files dropped on the window and copies the acceptable packages into the package folder.
 * CheckDroppedPackage runs its tests from cheapest to costliest: extension, file kind, size, full
 * read, then decryption and parsing. It keeps the bytes it checked. DropPackages turns each
 * verdict into one user line, asks the caller only about name clashes, and writes with
 * WriteFileAtomically.
 */
#include "model/PackageDrop.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/AtomicFileWrite.h"
#include "base/FileRead.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "packages/PackageContainer.h"
#include "packages/UpdateFile.h"

namespace quorfw {

namespace {

bool HasPackageExtension(const std::filesystem::path& file)
{
    // Only the last extension counts: "pkg.QUP" is accepted, "pkg.qup.bak" is not.
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".qup";
}

bool ReaderTakes(const std::vector<std::uint8_t>& bytes)
{
    // Decrypts a copy, so the caller's bytes stay as they were in the file and are written to the
    // folder unchanged.
    std::vector<std::uint8_t> plain = bytes;
    if (plain.empty() || !DecryptPackageDataInPlace(plain)) {
        return false;
    }
    UpdateFile package;
    return package.LoadRecord(std::move(plain), false);
}

DroppedPackage Refuse(DroppedPackage dropped, std::uint32_t why)
{
    dropped.verdict = DropVerdict::Refused;
    dropped.refusal = why;
    // A refused drop carries no data, whatever had been read before the refusal.
    dropped.bytes.clear();
    return dropped;
}

}  // namespace

DroppedPackage CheckDroppedPackage(const std::filesystem::path& source, const std::filesystem::path& packageFolder)
{
    DroppedPackage dropped;
    dropped.source = source;
    // Only the file name is kept, so files of the same name dropped from different folders aim at
    // the same target.
    dropped.target = packageFolder / source.filename();
    if (!HasPackageExtension(source)) {
        return Refuse(std::move(dropped), kTextDropNotAPackageFile);
    }
    // A device or FIFO named "*.qup" would block the read or never end it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error)) {
        return Refuse(std::move(dropped), kTextDropUnreadable);
    }
    const auto size = std::filesystem::file_size(source, error);
    if (error || size > kMaxPackageFileBytes) {
        // A size that cannot be read counts as unreadable; a size over the limit counts as
        // damaged.
        return Refuse(std::move(dropped), error ? kTextDropUnreadable : kTextDropDamaged);
    }
    const FileReadResult read = ReadWholeFile(source);
    if (!read) {
        return Refuse(std::move(dropped), kTextDropUnreadable);
    }
    dropped.bytes.assign(read.bytes.begin(), read.bytes.end());
    // The reader must accept the bytes before the target folder is looked at, so a damaged file is
    // refused even when its name is free.
    if (!ReaderTakes(dropped.bytes)) {
        return Refuse(std::move(dropped), kTextDropDamaged);
    }
    // symlink_status looks at a link itself, so a link at the target name, even a dangling one,
    // counts as taken and is compared instead of being overwritten silently.
    if (!std::filesystem::exists(std::filesystem::symlink_status(dropped.target, error))) {
        dropped.verdict = DropVerdict::Copy;
        return dropped;
    }
    const FileReadResult there = ReadWholeFile(dropped.target);
    // A target that cannot be read counts as different, which gives NameTaken and leaves the
    // choice to the user.
    const bool same = there && there.bytes.size() == dropped.bytes.size() &&
                      std::equal(dropped.bytes.begin(), dropped.bytes.end(), there.bytes.begin(),
                                 [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    dropped.verdict = same ? DropVerdict::AlreadyThere : DropVerdict::NameTaken;
    return dropped;
}

PackageDropOutcome DropPackages(const std::vector<std::filesystem::path>& files,
                                const std::filesystem::path& packageFolder,
                                const std::function<bool(const std::string& fileName)>& replace)
{
    PackageDropOutcome outcome;
    for (const std::filesystem::path& file : files) {
        const DroppedPackage dropped = CheckDroppedPackage(file, packageFolder);
        const std::string name = file.filename().string();
        bool write = false;
        switch (dropped.verdict) {
        case DropVerdict::Refused:
            // The refusal is a string id whose text takes the file name.
            outcome.lines.push_back(FormatUiString(dropped.refusal, name));
            // AlreadyThere does not clear allCopied; only refusals, kept files and failed writes
            // do.
            outcome.allCopied = false;
            break;
        case DropVerdict::AlreadyThere:
            outcome.lines.push_back(FormatUiString(kTextDropAlreadyThere, name));
            break;
        case DropVerdict::NameTaken:
            // `replace` is called once per clashing file and for no other verdict.
            write = replace(name);
            if (!write) {
                outcome.lines.push_back(FormatUiString(kTextDropKeptExisting, name));
                outcome.allCopied = false;
            }
            break;
        case DropVerdict::Copy:
            write = true;
            break;
        }
        if (!write) {
            continue;
        }
        // Writes the bytes the reader checked, not a fresh read of the source.
        const FileWriteResult written = WriteFileAtomically(dropped.target, dropped.bytes);
        if (written) {
            ++outcome.copied;
            outcome.lines.push_back(FormatUiString(kTextDropCopied, name));
        } else {
            // The user line carries the writer's own failure text after the file name.
            outcome.lines.push_back(FormatUiString(kTextDropNotWritten, name, written.failure));
            outcome.allCopied = false;
        }
    }
    return outcome;
}

}  // namespace quorfw
