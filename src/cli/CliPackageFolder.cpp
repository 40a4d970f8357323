/*
 * Finds the package folder for the command line and loads its packages. ResolvePackageFolder takes
 * --folder, or otherwise passes the stored Path setting to PreparePackageFolder. LoadCliPackages
 * reads the folder with ReadPackageFolder, then scans the directory for .qup files that did not
 * load and names each one on err. IsNamedPackage matches a --package value against a loaded
 * package's path.
 */
#include "cli/CliPackageFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/PackageFolderPath.h"
#include "base/SettingsStore.h"
#include "packages/PackageFolder.h"

namespace quorfw {

namespace {

bool LooksLikePackage(const std::filesystem::path& file)
{
    // The extension is compared case-insensitively, so "A.QUP" counts as a package.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return extension == ".qup";
}

}  // namespace

std::optional<std::string> ResolvePackageFolder(const CliArguments& arguments, CliContext& context, std::string& error)
{
    if (!arguments.folder) {
        // No check is made here; the setting's path goes to PreparePackageFolder as it is.
        return PreparePackageFolder(context.settings.ReadString(kSettingPath, kDefaultPath), context.env);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(*arguments.folder, ec)) {
        error = "package folder not found: " + *arguments.folder;
        return std::nullopt;
    }
    std::string folder = *arguments.folder;
    // The string is not empty here, because an empty path is never a directory. For example,
    // "pkgs" becomes "pkgs/".
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool IsNamedPackage(const std::string& packagePath, const std::string& named)
{
    const std::filesystem::path path(packagePath);
    const std::filesystem::path given(named);
    // With a directory part, the two are compared by file identity, so "./a.qup" matches the
    // loaded path, and an error gives false. A bare name such as "a.qup" matches by file name
    // only.
    if (given.has_parent_path()) {
        std::error_code ec;
        return std::filesystem::equivalent(path, given, ec);
    }
    return path.filename() == given;
}

std::optional<std::vector<UpdateFile>> LoadCliPackages(const std::string& folder, std::ostream& err)
{
    PackageFolderRead read = ReadPackageFolder(folder);
    if (!read.failure.empty()) {
        err << "quorfwupdate: the package folder " << folder << " cannot be read: " << read.failure << '\n';
        return std::nullopt;
    }
    std::vector<UpdateFile> packages = std::move(read.packages);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // An error from the directory iteration ends the check without a message; the packages already
    // read are still returned.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!LooksLikePackage(it->path()) || !it->is_regular_file(typeError)) {
            continue;
        }
        const bool loaded = std::any_of(packages.begin(), packages.end(), [&](const UpdateFile& package) {
            // Paths are compared as paths, not by file identity.
            return std::filesystem::path(package.GetPath()) == it->path();
        });
        if (!loaded) {
            err << "quorfwupdate: cannot read the package " << it->path().string()
                << " (damaged, or not an update package); it is left out\n";
        }
    }
    return packages;
}

}  // namespace quorfw
