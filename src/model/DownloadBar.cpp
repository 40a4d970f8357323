/*
 * Advances the options dialog's progress bar by one timer tick.
 */
#include "model/DownloadBar.h"

#include <algorithm>

namespace quorfw {

int NextDownloadBarPosition(bool running, double progress, int position)
{
    if (!running) {
        return position;
    }
    if (progress > 0.0) {
        return static_cast<int>(std::clamp(progress, 0.0, static_cast<double>(kDownloadBarMax)));
    }
    const int next = std::clamp(position, 0, kDownloadBarMax) + 1;
    // Example: position 100 gives 101, and 101 % 100 is 1. A real progress of 42.7 shows as 42.
    return next > kDownloadBarMax ? next % kDownloadBarMax : next;
}

}  // namespace quorfw
