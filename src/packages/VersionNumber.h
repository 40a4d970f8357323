#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/VersionText.h"

namespace quorfw {

// The version numbers of base/VersionText.h, read from a package's text.

// Each "."-separated part, from the left, multiplies the number so far by 100 and adds
// the part's decimal value (its leading digits; a part without digits counts 0). An
// empty text gives 0. Arithmetic wraps at 32 bits, as the device's version word does.
[[nodiscard]] std::uint32_t VersionToInt(std::string_view text);

}  // namespace quorfw
