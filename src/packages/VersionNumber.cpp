/*
 * Packs dotted version text into one integer, two decimal places per part: "1.2.3" gives
 * (1*100+2)*100+3 = 10203.
 */
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

std::uint32_t LeadingDecimalValue(std::string_view part)
{
    std::uint32_t value = 0;
    for (const char ch : part) {
        if (ch < '0' || ch > '9') {
            break;
        }
        value = value * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    return value;
}

}  // namespace

std::uint32_t VersionToInt(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    std::uint32_t number = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        // With no dot left, substr(0, npos) takes the rest of the text, so the last part is added
        // before the return.
        number = number * 100 + LeadingDecimalValue(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return number;
        }
        text.remove_prefix(dot + 1);
    }
}

}  // namespace quorfw
