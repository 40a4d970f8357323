#pragma once

#include <string>
#include <vector>

namespace quorfw {

// The converter selector after converters were plugged in or pulled out.
struct ConverterListFollow {
    bool changed = false;  // the listed ids differ from the shown ones
    int index = -1;        // the entry to select in the new list, -1: none
};

// Follows a new enumeration. The converter the user chose (wantedId, the "Converter" id)
// is selected again whenever it is listed, so pulling it out and plugging it back in finds
// it again; while it is missing, the shown selection stays when its converter is still
// listed, else the first entry is taken (none in an empty list).
[[nodiscard]] ConverterListFollow FollowConverterList(const std::vector<std::string>& shown, int shownIndex,
                                                      const std::vector<std::string>& listed,
                                                      const std::string& wantedId);

}  // namespace quorfw
