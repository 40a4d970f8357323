#include "sitebook/SiteBookLocation.h"

#include <string>

#include "base/PackageFolderPath.h"

namespace quorfw {

std::filesystem::path SiteBookFile(const EnvironmentLookup& env)
{
    if (auto file = env(kSiteBookVariable); file && !file->empty()) {
        return *file;
    }
    // The package folder is <data>/quor/ModuleUpdate/; the book sits beside it.
    const std::string packages = DefaultPackageFolder(env);
    if (packages.empty()) {
        return {};
    }
    return std::filesystem::path(packages).parent_path().parent_path() / "sitebook.sqlite";
}

}  // namespace quorfw
