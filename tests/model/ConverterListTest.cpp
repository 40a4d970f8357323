/*
 * Checks FollowConverterList, which takes the list and index shown before, the newly listed ids
 * and the wanted id, and reports whether the selection changed and the index to show.
 */
#include "model/ConverterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorfw::test {
namespace {

using Ids = std::vector<std::string>;

TEST(ConverterListTest, TheChosenConverterIsFoundAgainByItsId)
{
    struct Case {
        const char* what;
        Ids shown;
        int shownIndex;
        Ids listed;
        std::string wanted;
        bool changed;
        // An index of -1 means nothing is selected, as in the case where the last converter is
        // pulled out.
        int index;
    };
    // In the case with "D" plugged in, C stays selected but moves from index 1 to 2, which counts
    // as a change; in the last case the wanted id is empty and the shown id "B" is followed to
    // index 0.
    const Case cases[] = {
        {"nothing changed", {"A", "B"}, 1, {"A", "B"}, "B", false, 1},
        {"the chosen one pulled out, another left", {"A", "B"}, 1, {"A"}, "B", true, 0},
        {"the last one pulled out", {"B"}, 0, {}, "B", true, -1},
        {"plugged back in, now listed first", {"A"}, 0, {"B", "A"}, "B", true, 0},
        {"plugged back in at another place", {}, -1, {"C", "A", "B"}, "B", true, 2},
        {"another plugged in while the chosen one is away", {"A", "C"}, 1, {"D", "A", "C"}, "B", true, 2},
        {"a first converter appears", {}, -1, {"tty:/dev/ttyUSB0"}, "", true, 0},
        {"the shown selection moved in the list", {"A", "B"}, 1, {"B"}, "", true, 0},
    };
    for (const Case& c : cases) {
        const ConverterListFollow follow = FollowConverterList(c.shown, c.shownIndex, c.listed, c.wanted);
        EXPECT_EQ(follow.changed, c.changed) << c.what;
        EXPECT_EQ(follow.index, c.index) << c.what;
    }
}

}  // namespace
}  // namespace quorfw::test
