/*
 * Replaces a pixel with a weighted gray.
 */
#include "toolbarimages/CImageGrayer.h"

namespace quorfw {

void CImageGrayer::ProcessPixel(const std::uint8_t* sourcePixel, std::uint8_t* destPixel) const
{
    const unsigned blue = sourcePixel[0];
    const unsigned green = sourcePixel[1];
    const unsigned red = sourcePixel[2];
    // The weights add up to 10, so the result stays within 0-255. For example, blue 100, green 200
    // and red 50 give (100 + 1200 + 150) / 10 = 145. The fourth byte is set to 0 and not kept.
    const auto gray = static_cast<std::uint8_t>((blue + 6 * green + 3 * red) / 10);
    destPixel[0] = gray;
    destPixel[1] = gray;
    destPixel[2] = gray;
    destPixel[3] = 0;
}

}  // namespace quorfw
