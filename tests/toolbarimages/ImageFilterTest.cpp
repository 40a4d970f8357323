#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "toolbarimages/CEnBitmap.h"
#include "toolbarimages/CImageGrayer.h"
#include "toolbarimages/CImageHigh.h"
#include "toolbarimages/ToolbarImages.h"

namespace quorfw {
namespace {

// The fourth byte defaults to 0x5A, a nonzero value, so a test can see whether a processor zeroes
// or keeps it.
PixelImage32 OnePixel(Rgb colour, std::uint8_t fourth = 0x5A)
{
    PixelImage32 image = FilledImage({1, 1}, {});
    image.Set(0, 0, colour, fourth);
    return image;
}

// Runs the chain on a single pixel and returns its colour; a failed Process is reported but still
// returns the pixel.
Rgb RunOne(const std::vector<const C32BitImageProcessor*>& processors, Rgb colour)
{
    CEnBitmap bitmap(OnePixel(colour));
    EXPECT_TRUE(bitmap.Process(processors));
    return bitmap.Image().At(0, 0);
}

const CImageGrayer kGrayer(true, kToolbarMaskColour);
const CImageHigh kNormal(0.04, true, kToolbarMaskColour);
const CImageHigh kStep(0.01, true, kToolbarMaskColour);
// The same kStep instance is used three times; processors are const, so reusing one carries no
// state between steps.
const std::vector<const C32BitImageProcessor*> kDisabledChain{&kGrayer, &kStep, &kStep, &kStep};

// Example for red: its HLS lightness 0.5 becomes 0.54 with saturation still 1. The maximum channel
// stays 255 and the others become 0.08·255 = 20.4, truncated to 20. Disabled red goes from gray 76
// in three steps of 2.55, each truncated: 78, 80, 82.
struct FilterCase {
    const char* what;
    Rgb in;
    Rgb gray;
    Rgb normal;    // +0.04
    Rgb disabled;  // gray, then +0.01 three times
};

// Expected values worked out from the HLS formulas (every channel truncated), cross-checked
// against an independent HLS implementation.
const FilterCase kFilterCases[] = {
    {"magenta is the mask", {255, 0, 255}, {255, 0, 255}, {255, 0, 255}, {255, 0, 255}},
    {"white", {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    {"black", {0, 0, 0}, {0, 0, 0}, {10, 10, 10}, {6, 6, 6}},
    {"red", {255, 0, 0}, {76, 76, 76}, {255, 20, 20}, {82, 82, 82}},
    {"green", {0, 255, 0}, {153, 153, 153}, {20, 255, 20}, {159, 159, 159}},
    {"blue keeps its place", {0, 0, 255}, {25, 25, 25}, {20, 20, 255}, {31, 31, 31}},
    {"orange: hue from the red maximum", {255, 128, 0}, {153, 153, 153}, {255, 138, 20}, {159, 159, 159}},
    {"near white is capped at 1", {250, 250, 250}, {250, 250, 250}, {255, 255, 255}, {255, 255, 255}},
    {"magenta's neighbour is not masked", {255, 0, 254}, {101, 101, 101}, {255, 20, 254}, {107, 107, 107}},
};

TEST(ImageFilterTest, GrayLighterAndDisabledChainPerColour)
{
    for (const FilterCase& c : kFilterCases) {
        EXPECT_EQ(RunOne({&kGrayer}, c.in), c.gray) << c.what;
        EXPECT_EQ(RunOne({&kNormal}, c.in), c.normal) << c.what;
        EXPECT_EQ(RunOne(kDisabledChain, c.in), c.disabled) << c.what;
    }
}

TEST(ImageFilterTest, FourthByteZeroedByGrayKeptByMask)
{
    CEnBitmap red(OnePixel({255, 0, 0}, 0x5A));
    ASSERT_TRUE(red.Process({&kGrayer}));
    // Byte 3 of the pixel is its fourth byte; the gray filter clears it, while the masked magenta
    // pixel keeps 0x5A through the whole chain.
    EXPECT_EQ(red.Image().bytes[3], 0);

    CEnBitmap magenta(OnePixel(kToolbarMaskColour, 0x5A));
    ASSERT_TRUE(magenta.Process(kDisabledChain));
    EXPECT_EQ(magenta.Image().bytes, (std::vector<std::uint8_t>{255, 0, 255, 0x5A}));
}

TEST(ImageFilterTest, MaskSwitchedOffFiltersMagentaToo)
{
    const CImageGrayer unmasked;
    // A grayer made with no arguments does not spare the mask colour, so magenta is grayed like
    // any other colour.
    EXPECT_EQ(RunOne({&unmasked}, kToolbarMaskColour), (Rgb{102, 102, 102}));
}

TEST(ImageFilterTest, NegativeAmountDarkensAndStopsAtBlack)
{
    const CImageHigh darker(-0.04);
    // With saturation 1, the maximum channel is 255·L·2. For white, L = 0.96 gives 244.8, which is
    // 244. For red, L = 0.46 gives 234.6, which is 234, and the minimum stays 0. Black cannot go
    // below 0.
    EXPECT_EQ(RunOne({&darker}, {255, 255, 255}), (Rgb{244, 244, 244}));
    EXPECT_EQ(RunOne({&darker}, {0, 0, 0}), (Rgb{0, 0, 0}));
    EXPECT_EQ(RunOne({&darker}, {255, 0, 0}), (Rgb{234, 0, 0}));
}

// Asks for twice the width and writes only the left half, so the right half shows the fill.
class LeftHalfProcessor : public C32BitImageProcessor {
public:
    ImageSize CalcDestSize(ImageSize source) const override { return {source.width * 2, source.height}; }
    bool Process(const std::uint8_t* source, ImageSize sourceSize, std::uint8_t* dest, ImageSize) const override
    {
        // Each destination row is width·2·4 bytes apart and only its first width·4 bytes are
        // copied, leaving the right half as the pipeline filled it.
        for (int y = 0; y < sourceSize.height; ++y)
            for (int x = 0; x < sourceSize.width * 4; ++x)
                dest[(y * sourceSize.width * 2) * 4 + x] = source[(y * sourceSize.width) * 4 + x];
        return true;
    }
};

class FailingProcessor : public C32BitImageProcessor {
public:
    bool Process(const std::uint8_t*, ImageSize, std::uint8_t*, ImageSize) const override { return false; }
};

TEST(ImageFilterTest, PipelineFillsNewBuffersWithTheBackgroundAndChainsSizes)
{
    const LeftHalfProcessor widen;
    const struct {
        Rgb background;
        std::vector<std::uint8_t> fill;
    } cases[] = {
        {CEnBitmap::kWhite, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{0, 0, 0}, {0, 0, 0, 0}},
        {{0x11, 0x22, 0x33}, {0x33, 0x22, 0x11, 0}},
    };
    for (const auto& c : cases) {
        // Pixels are stored B, G, R, fourth. The first widening gives width 2 with one fill pixel.
        // The second widening copies that fill pixel too, so pixels 1 to 3 of the final 4×1 image
        // all show the fill. White fills with 0xFF in the fourth byte; the other backgrounds fill
        // it with 0.
        CEnBitmap bitmap(OnePixel({1, 2, 3}, 4), c.background);
        ASSERT_TRUE(bitmap.Process({&widen, &widen}));
        ASSERT_EQ(bitmap.Image().size, (ImageSize{4, 1}));
        const auto& b = bitmap.Image().bytes;
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), (std::vector<std::uint8_t>{3, 2, 1, 4}));
        for (int px = 1; px < 4; ++px)
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + px * 4, b.begin() + px * 4 + 4), c.fill) << px;
    }
}

TEST(ImageFilterTest, FailureLeavesTheBitmapUnchanged)
{
    const FailingProcessor failing;
    CEnBitmap bitmap(OnePixel({9, 8, 7}));
    const std::vector<std::uint8_t> before = bitmap.Image().bytes;
    // The grayer succeeds and then the failing processor fails; the grayer's result is not kept
    // either.
    EXPECT_FALSE(bitmap.Process({&kGrayer, &failing}));
    EXPECT_EQ(bitmap.Image().bytes, before);

    // A default bitmap has no image, so any chain fails; a null processor also fails and changes
    // nothing.
    CEnBitmap empty;
    EXPECT_FALSE(empty.Process({&kGrayer}));
    EXPECT_FALSE(bitmap.Process({nullptr}));
    EXPECT_EQ(bitmap.Image().bytes, before);
}

TEST(ImageFilterTest, ToolbarImagesFromOneStrip)
{
    PixelImage32 strip = FilledImage({4, 2}, kToolbarMaskColour);
    strip.Set(1, 0, {255, 0, 0});
    strip.Set(3, 1, {0, 0, 0});
    // Both cases fit the width divided by the height: 4/2 gives 2, and 384/32 gives 12.
    EXPECT_EQ(ToolbarButtonCount(strip.size), 2);
    EXPECT_EQ(ToolbarButtonCount({384, 32}), 12);

    ToolbarImages images;
    ASSERT_TRUE(BuildToolbarImages(strip, images));
    // The hot strip is the source unchanged. The normal strip matches kNormal, the disabled strip
    // matches kDisabledChain, and mask pixels stay magenta in both.
    EXPECT_EQ(images.hot.bytes, strip.bytes);
    EXPECT_EQ(images.normal.At(1, 0), (Rgb{255, 20, 20}));
    EXPECT_EQ(images.normal.At(3, 1), (Rgb{10, 10, 10}));
    EXPECT_EQ(images.disabled.At(1, 0), (Rgb{82, 82, 82}));
    EXPECT_EQ(images.disabled.At(0, 0), kToolbarMaskColour);
    EXPECT_EQ(images.normal.At(2, 1), kToolbarMaskColour);

    // An empty strip cannot be built.
    EXPECT_FALSE(BuildToolbarImages(PixelImage32{}, images));
}

}  // namespace
}  // namespace quorfw
