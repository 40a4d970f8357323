/*
 * Builds the program's about box as a splash screen showing the version text in the chosen
 * language. CreateAboutSplash sets the bitmap, text area, font, colour and layout flags. The style
 * fades the splash in and out, casts a shadow, centres it on the screen and hides it on a click.
 * ShowAboutSplash builds the same splash and shows it at once, returning it to the caller.
 */
#include "gui/AboutSplash.h"

#include <QColor>
#include <QRect>

#include "model/VersionDisplay.h"
#include "gui/CSplashScreenEx.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {
constexpr int kDisplayUntilClicked = 0;
// The style flags are OR-ed together, so each flag adds its own behaviour.
constexpr unsigned kAboutStyle = CSplashScreenEx::kFadeIn | CSplashScreenEx::kFadeOut | CSplashScreenEx::kShadow |
                                 CSplashScreenEx::kCentreOnScreen | CSplashScreenEx::kHideOnClick;
constexpr unsigned kAboutTextFormat =
    CSplashScreenEx::kTextCentre | CSplashScreenEx::kTextVCentre | CSplashScreenEx::kTextWordBreak;
}  // namespace

CSplashScreenEx* CreateAboutSplash(QWidget* parent, const std::filesystem::path& languageFolder)
{
    // Runs before the bitmap is loaded from its resource path, as the toolbar does before loading
    // its strip.
    InitGuiImages();
    auto* splash = new CSplashScreenEx(parent, kDisplayUntilClicked, kAboutStyle);
    splash->setObjectName(QStringLiteral("aboutSplash"));
    (void)splash->SetBitmap(QStringLiteral(":/images/about.png"));
    splash->SetTextFont(QStringLiteral("Verdana"), 80);
    // The rectangle from (10, 165) to (550, 315), right and bottom edge excluded.
    splash->SetTextRect(QRect(QPoint(10, 165), QPoint(549, 314)));
    splash->SetTextColor(QColor(0x26, 0x44, 0x71));
    splash->SetTextFormat(kAboutTextFormat);
    // The text is whatever VersionDisplayText makes of the language folder; an empty folder path
    // is passed on as it is.
    splash->SetText(ToQString(VersionDisplayText(languageFolder)));
    return splash;
}

CSplashScreenEx* ShowAboutSplash(QWidget* parent, const std::filesystem::path& languageFolder)
{
    CSplashScreenEx* splash = CreateAboutSplash(parent, languageFolder);
    splash->Show();
    return splash;
}

}  // namespace quorfw
