/*
 * Implements the packages verb. It resolves the folder and loads the packages with the same
 * functions the operation uses, then describes each package. For each one it gives the list
 * position, file name, title, name, articles and the versions of sections that have one. The
 * output is either JSON members added to context.result or text on context.out.
 */
#include <filesystem>
#include <string>

#include "cli/CliPackageFolder.h"
#include "cli/CliVerbs.h"
#include "cli/CliJson.h"
#include "packages/PackageSections.h"

namespace quorfw {

namespace {

std::string FileName(const UpdateFile& package)
{
    return std::filesystem::path(package.GetPath()).filename().string();
}

void WritePackagesJson(CliJson& json, const std::string& folder, const std::vector<UpdateFile>& packages)
{
    json["folder"] = folder;
    CliJson& list = json["packages"] = CliJson::array();
    for (std::size_t k = 0; k < packages.size(); ++k) {
        const UpdateFile& package = packages[k];
        CliJson entry = CliJson::object();
        entry["index"] = k;
        entry["file"] = FileName(package);
        entry["title"] = package.GetTitle();
        entry["name"] = package.GetName();
        entry["articles"] = CliJson::array();
        for (const std::string& article : package.GetArticles()) {
            entry["articles"].push_back(article);
        }
        CliJson& versions = entry["versions"] = CliJson::array();
        // Sections without a version are left out: a package with only section 2 gives
        // [{"section":2,"version":...}].
        for (int section = 0; section < kPackageSectionCount; ++section) {
            const std::string version = package.GetSectionVersion(section);
            if (!version.empty()) {
                versions.push_back({{"section", section}, {"version", version}});
            }
        }
        list.push_back(std::move(entry));
    }
}

void WritePackagesText(std::ostream& out, const std::string& folder, const std::vector<UpdateFile>& packages)
{
    out << "Packages in " << folder << ": " << packages.size() << '\n';
    for (std::size_t k = 0; k < packages.size(); ++k) {
        const UpdateFile& package = packages[k];
        out << '\n' << k << "  " << FileName(package) << '\n';
        out << "   title:    " << package.GetTitle() << '\n';
        out << "   name:     " << package.GetName() << '\n';
        out << "   articles:";
        for (const std::string& article : package.GetArticles()) {
            out << ' ' << article;
        }
        out << "\n   versions:";
        for (int section = 0; section < kPackageSectionCount; ++section) {
            const std::string version = package.GetSectionVersion(section);
            if (!version.empty()) {
                out << " [" << section << "] " << version;
            }
        }
        out << '\n';
    }
}

}  // namespace

// quorfwupdate packages: what each package of the folder holds.
int RunPackagesVerb(const CliArguments& arguments, CliContext& context)
{
    std::string error;
    const auto folder = ResolvePackageFolder(arguments, context, error);
    // A missing --folder is a usage error, while a folder that cannot be read below is a failure.
    if (!folder) {
        context.err << "quorfwupdate packages: " << error << '\n';
        return kExitUsage;
    }
    const auto packages = LoadCliPackages(*folder, context.err);
    if (!packages) {
        return kExitFailed;
    }
    if (arguments.json) {
        // In JSON mode the members go into context.result, and nothing is written to out here.
        WritePackagesJson(context.result, *folder, *packages);
    } else {
        WritePackagesText(context.out, *folder, *packages);
    }
    return kExitOk;
}

}  // namespace quorfw
