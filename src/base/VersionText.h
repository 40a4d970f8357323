#pragma once

#include <cstdint>
#include <string>

namespace quorfw {

// Version numbers are four two-digit decimal groups: "a.b.c.d" stands for
// a * 1000000 + b * 10000 + c * 100 + d, and 0 means "no version". Here, below the packages,
// so that the site book's report shows a version as the window does.

// "a.b.c.d" for a number; the empty text for 0.
[[nodiscard]] std::string VersionText(std::uint32_t version);

}  // namespace quorfw
