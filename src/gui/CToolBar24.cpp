/*
 * A toolbar whose button icons are cut from one horizontal strip image. SetImages converts the
 * strip into a PixelImage32 and lets BuildToolbarImages derive normal, hot and disabled variants.
 * It converts each variant back to a QImage, cuts squares as wide as the strip is high, and masks
 * out the toolbar mask colour. The icons go to the actions in order, and icons_ keeps them for
 * ButtonIcon.
 */
#include "gui/CToolBar24.h"

#include <QAction>
#include <QBitmap>
#include <QPixmap>

#include "toolbarimages/C32BitImageProcessor.h"
#include "toolbarimages/ToolbarImages.h"

namespace quorfw {

CToolBar24::CToolBar24(QWidget* parent) : QToolBar(parent) {}

PixelImage32 CToolBar24::ToPixelImage(const QImage& image)
{
    PixelImage32 out;
    // A null image, for example from a strip file that could not be loaded, gives a
    // default-constructed PixelImage32.
    if (image.isNull())
        return out;
    // RGB32 keeps each pixel as 0xffRRGGBB, read here byte by byte as blue, green, red.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    out.size = {rgb.width(), rgb.height()};
    // The byte buffer is sized to the pixel count times kBytesPerPixel before Set writes into it.
    out.bytes.resize(out.size.PixelCount() * PixelImage32::kBytesPerPixel);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            out.Set(x, y,
                    Rgb{static_cast<std::uint8_t>(qRed(line[x])), static_cast<std::uint8_t>(qGreen(line[x])),
                        static_cast<std::uint8_t>(qBlue(line[x]))});
    }
    return out;
}

QImage CToolBar24::ToQImage(const PixelImage32& image)
{
    if (!image.Valid())
        return {};
    // Every pixel is written below, so the new image's uninitialised data does not show.
    QImage out(image.size.width, image.size.height, QImage::Format_RGB32);
    for (int y = 0; y < image.size.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.size.width; ++x) {
            const Rgb c = image.At(x, y);
            line[x] = qRgb(c.red, c.green, c.blue);
        }
    }
    return out;
}

QPixmap CToolBar24::MaskedPixmap(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    const QColor mask(kToolbarMaskColour.red, kToolbarMaskColour.green, kToolbarMaskColour.blue);
    // The mask comes from exact matches of kToolbarMaskColour, so a pixel one level off in any
    // channel is not matched.
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(mask.rgb(), Qt::MaskInColor)));
    return pixmap;
}

bool CToolBar24::SetImages(const QString& stripFile)
{
    return SetImages(QImage(stripFile));
}

bool CToolBar24::SetImages(const QImage& strip)
{
    ToolbarImages images;
    if (!BuildToolbarImages(ToPixelImage(strip), images))
        return false;
    // Each button is a side-by-side square, and button i starts at x = i * side. With a
    // 24-pixel-high strip, button 3 spans x = 72 to 95.
    const int side = strip.height();
    const int count = ToolbarButtonCount(images.hot.size);
    const QList<QAction*> buttons = actions();
    // Returns before any action or icons_ is touched, so a failed call keeps the current icons.
    if (count <= 0)
        return false;

    const QImage hot = ToQImage(images.hot);
    const QImage normal = ToQImage(images.normal);
    const QImage disabled = ToQImage(images.disabled);
    std::vector<QIcon> icons;
    for (int i = 0; i < count; ++i) {
        const QRect square(i * side, 0, side, side);
        QIcon icon;
        icon.addPixmap(MaskedPixmap(normal.copy(square)), QIcon::Normal);
        icon.addPixmap(MaskedPixmap(hot.copy(square)), QIcon::Active);
        icon.addPixmap(MaskedPixmap(disabled.copy(square)), QIcon::Disabled);
        icons.push_back(icon);
    }
    setIconSize(QSize(side, side));
    // A button newer than the strip's images shows its text alone until the strip has one.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setIcon(i < count ? icons[static_cast<std::size_t>(i)] : QIcon());
    // icons_ is replaced only after a successful build.
    icons_ = std::move(icons);
    return true;
}

QIcon CToolBar24::ButtonIcon(int index) const
{
    // An out-of-range index gives an empty icon. Before the first successful SetImages, icons_ is
    // empty, so every index does.
    if (index < 0 || static_cast<std::size_t>(index) >= icons_.size())
        return {};
    return icons_[static_cast<std::size_t>(index)];
}

}  // namespace quorfw
