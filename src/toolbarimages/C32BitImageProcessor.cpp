/*
 * Runs a per-pixel filter over two equal-sized 32-bit images. Subclasses replace ProcessPixel.
 * ProcessEachPixel checks the buffers, then walks every pixel and skips the ones in the mask
 * colour. The base ProcessPixel copies the pixel, so the base processor by itself leaves the image
 * unchanged.
 */
#include "toolbarimages/C32BitImageProcessor.h"

#include <algorithm>

namespace quorfw {

bool C32BitImageProcessor::Process(const std::uint8_t* source, ImageSize sourceSize, std::uint8_t* dest,
                                   ImageSize destSize) const
{
    return ProcessEachPixel(source, sourceSize, dest, destSize);
}

bool C32BitImageProcessor::ProcessEachPixel(const std::uint8_t* source, ImageSize sourceSize, std::uint8_t* dest,
                                            ImageSize destSize) const
{
    // Fails on a null buffer, mismatched sizes or an image with no pixels. Nothing is written in
    // these cases.
    if (source == nullptr || dest == nullptr || sourceSize != destSize || sourceSize.PixelCount() == 0)
        return false;
    const std::size_t count = sourceSize.PixelCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = source + i * PixelImage32::kBytesPerPixel;
        std::uint8_t* out = dest + i * PixelImage32::kBytesPerPixel;
        // Pixels are stored blue, green, red, so the colour is read back in reverse order. A
        // masked pixel is copied with all four bytes.
        if (IsMaskColour(Rgb{in[2], in[1], in[0]}))
            std::copy(in, in + PixelImage32::kBytesPerPixel, out);
        else
            ProcessPixel(in, out);
    }
    return true;
}

void C32BitImageProcessor::ProcessPixel(const std::uint8_t* sourcePixel, std::uint8_t* destPixel) const
{
    std::copy(sourcePixel, sourcePixel + PixelImage32::kBytesPerPixel, destPixel);
}

}  // namespace quorfw
