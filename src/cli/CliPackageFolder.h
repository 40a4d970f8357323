#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliContext.h"
#include "packages/UpdateFile.h"

namespace quorfw {

// The package folder, ending with '/': --folder, which must be an existing folder, or the
// "Path" setting, or the default folder (created when missing, as the program does).
// Nothing, with the reason, when --folder names no folder.
[[nodiscard]] std::optional<std::string> ResolvePackageFolder(const CliArguments& arguments, CliContext& context,
                                                              std::string& error);

// Whether a package file (its path as loaded) is the one --package names: by its file name,
// or by its path as given.
[[nodiscard]] bool IsNamedPackage(const std::string& packagePath, const std::string& named);

// The packages of the folder in the order the program lists them. Package files that do
// not load are left out, as in the program, but named on `err` so the user learns why. A
// folder that cannot be read is no empty folder: nothing, after a line on `err`.
[[nodiscard]] std::optional<std::vector<UpdateFile>> LoadCliPackages(const std::string& folder, std::ostream& err);

}  // namespace quorfw
