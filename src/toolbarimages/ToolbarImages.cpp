/*
 * Derives the toolbar's normal and disabled strips from one source strip by filtering, and keeps
 * the source as the hot strip. Every filter masks magenta, so the background stays transparent.
 */
#include "toolbarimages/ToolbarImages.h"

#include "toolbarimages/CEnBitmap.h"
#include "toolbarimages/CImageGrayer.h"
#include "toolbarimages/CImageHigh.h"

namespace quorfw {

bool BuildToolbarImages(const PixelImage32& strip, ToolbarImages& out)
{
    if (!strip.Valid())
        return false;
    const CImageGrayer grayer(true, kToolbarMaskColour);
    const CImageHigh slightlyLighter(0.01, true, kToolbarMaskColour);
    const CImageHigh lighter(0.04, true, kToolbarMaskColour);

    CEnBitmap disabled(strip);
    CEnBitmap normal(strip);
    // Each 0.01 pass truncates on its own, so three passes are not the same as one 0.03 pass. A
    // gray of 145 becomes 147, 149 and then 151, where one 0.03 pass would give 152.
    if (!disabled.Process({&grayer, &slightlyLighter, &slightlyLighter, &slightlyLighter}) ||
        !normal.Process({&lighter}))
        return false;
    // The output is assigned only after both strips succeed, so on failure `out` is left
    // untouched.
    out.hot = strip;
    out.disabled = disabled.Image();
    out.normal = normal.Image();
    return true;
}

int ToolbarButtonCount(ImageSize stripSize)
{
    if (stripSize.height <= 0 || stripSize.width <= 0)
        return 0;
    // Integer division ignores any leftover columns. A 352 × 16 strip holds 22 buttons.
    return stripSize.width / stripSize.height;
}

}  // namespace quorfw
