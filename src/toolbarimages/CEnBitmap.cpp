/*
 * Builds background-filled buffers and chains image processors through them for CEnBitmap. Process
 * works on a copy of the image and commits it only after every processor succeeds.
 */
#include "toolbarimages/CEnBitmap.h"

#include <new>

namespace quorfw {

PixelImage32 FilledImage(ImageSize size, Rgb colour)
{
    PixelImage32 image;
    image.size = size;
    // White fills every byte, including the fourth, with 0xFF. Any other colour leaves the fourth
    // byte 0.
    if (colour == CEnBitmap::kWhite) {
        image.bytes.assign(size.PixelCount() * PixelImage32::kBytesPerPixel, 0xFF);
        return image;
    }
    image.bytes.assign(size.PixelCount() * PixelImage32::kBytesPerPixel, 0);
    for (std::size_t o = 0; o < image.bytes.size(); o += PixelImage32::kBytesPerPixel) {
        image.bytes[o] = colour.blue;
        image.bytes[o + 1] = colour.green;
        image.bytes[o + 2] = colour.red;
    }
    return image;
}

bool CEnBitmap::Process(const std::vector<const C32BitImageProcessor*>& processors)
{
    if (!image_.Valid())
        return false;
    try {
        // All work happens on a copy, so a failure part-way, including a null processor or a
        // zero-sized destination, leaves image_ as it was.
        PixelImage32 current = image_;
        for (const C32BitImageProcessor* processor : processors) {
            if (processor == nullptr)
                return false;
            const ImageSize destSize = processor->CalcDestSize(current.size);
            if (destSize.PixelCount() == 0)
                return false;
            // The destination is filled with the background first, so any pixel a processor does
            // not write shows the background colour.
            PixelImage32 dest = FilledImage(destSize, background_);
            if (!processor->Process(current.bytes.data(), current.size, dest.bytes.data(), dest.size))
                return false;
            // The result becomes the next processor's input, and its size can differ from the one
            // before.
            current = std::move(dest);
        }
        image_ = std::move(current);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace quorfw
