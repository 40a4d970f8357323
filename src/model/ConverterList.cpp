/*
 * Chooses which converter entry to select after a new enumeration, and reports whether the listed
 * ids differ from the shown ones.
 */
#include "model/ConverterList.h"

#include <algorithm>

namespace quorfw {

namespace {

int IndexOf(const std::vector<std::string>& ids, const std::string& id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    // Gives -1 for an absent id; when an id is listed twice, the first position is returned.
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

ConverterListFollow FollowConverterList(const std::vector<std::string>& shown, int shownIndex,
                                        const std::vector<std::string>& listed, const std::string& wantedId)
{
    ConverterListFollow follow;
    // The vectors are compared element by element, so the same ids in a new order also count as
    // changed.
    follow.changed = shown != listed;
    if (!wantedId.empty() && IndexOf(listed, wantedId) >= 0) {
        follow.index = IndexOf(listed, wantedId);
    } else if (shownIndex >= 0 && shownIndex < static_cast<int>(shown.size()) &&
               IndexOf(listed, shown[static_cast<std::size_t>(shownIndex)]) >= 0) {
        follow.index = IndexOf(listed, shown[static_cast<std::size_t>(shownIndex)]);
    } else {
        // Example: shown {A,B} at index 1, listed {C}, with no wanted id listed, gives index 0.
        follow.index = listed.empty() ? -1 : 0;
    }
    return follow;
}

}  // namespace quorfw
