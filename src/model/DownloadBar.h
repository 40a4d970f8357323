#pragma once

namespace quorfw {

// The options dialog's progress bar runs from 0 to 100.
inline constexpr int kDownloadBarMax = 100;

// The bar's position after one tick of the dialog's timer. While the run talks to the
// service (progress 0) the bar steps by one and, past the end, starts over from the
// beginning as a stepped bar does (100 is followed by 1); while a file comes in it shows
// that file's percentage. Once the run has ended the bar stays where it is.
[[nodiscard]] int NextDownloadBarPosition(bool running, double progress, int position);

}  // namespace quorfw
