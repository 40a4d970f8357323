#include "base/VersionText.h"

#include <cstdio>

namespace quorfw {

std::string VersionText(std::uint32_t version)
{
    if (version == 0) {
        return {};
    }
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", version / 1000000, version / 10000 % 100, version / 100 % 100,
                  version % 100);
    return text;
}

}  // namespace quorfw
