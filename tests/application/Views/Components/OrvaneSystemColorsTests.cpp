/*
 * Checks how a background colour leads to a light or dark foreground, and that the shared colours
 * pick the variant for the surface they are drawn on. Luminance is computed first and the choice
 * follows from it. An invalid colour has no luminance of its own, so the answer then depends on
 * the desktop accent, which is state shared by the whole process.
 */
#include "Views/Components/OrvaneSystemColors.h"

#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <gtest/gtest.h>

TEST(OrvaneSystemColors, LuminanceDecidesTheForeground)
{
    struct Case {
        QColor background;
        double luminance;
        bool light;
    };
    // Channels are made linear before weighting, so grey 0.5 gives 0.214 and not 0.5. The two
    // greys enclose the switching point: 0.214 still gets a light foreground, 0.319 a dark one.
    // Pure red, green and blue show the three weights one at a time.
    const Case cases[] = {
        {Qt::black, 0, true},
        {Qt::white, 1, false},
        {QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0.214, true},
        {QColor::fromRgbF(0.6f, 0.6f, 0.6f), 0.319, false},
        {QColor::fromRgbF(1, 0, 0), 0.2126, true},
        {QColor::fromRgbF(0, 1, 0), 0.7152, false},
        {QColor::fromRgbF(0, 0, 1), 0.0722, true},
        {QColor::fromRgbF(0, 0, 0, 0), 0, true}, // alpha plays no part
        {QColor::fromHsvF(0, 0, 1), 1, false},   // any colour model is read as sRGB
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.background.name(QColor::HexArgb).toStdString());
        EXPECT_NEAR(OrvaneSystemColors::relativeLuminance(item.background), item.luminance, 0.001);
        EXPECT_EQ(OrvaneSystemColors::usesLightAccentForeground(item.background), item.light);
    }
}

TEST(OrvaneSystemColors, AColourThatCannotBeConvertedGetsTheAnswerForTheDesktopAccent)
{
    TarrowSystemAppearance& appearance = TarrowSystemAppearance::shared();
    // The same invalid colour is asked about twice under a pale and a dark accent, so a fixed
    // answer would fail one of the two.
    appearance.setPortalAccentColor(QColor::fromRgbF(0.95f, 0.95f, 0.9f));
    EXPECT_FALSE(OrvaneSystemColors::usesLightAccentForeground(QColor()));
    appearance.setPortalAccentColor(QColor::fromRgbF(0.1f, 0.2f, 0.5f));
    EXPECT_TRUE(OrvaneSystemColors::usesLightAccentForeground(QColor()));
    // The appearance object outlives this test, so the accent is removed again to keep it from
    // affecting later ones.
    appearance.setPortalAccentColor(std::nullopt);
}

TEST(OrvaneSystemColors, MembersAreMadeOnceAndDrawnForTheirSurface)
{
    // Compares addresses, not colours: both calls must return the same object.
    EXPECT_EQ(&OrvaneSystemColors::warning(), &OrvaneSystemColors::warning());
    EXPECT_EQ(OrvaneSystemColors::warning().resolved(TarrowAppearance::light), QColor(0xFF, 0x95, 0x00));
    EXPECT_EQ(OrvaneSystemColors::warning().resolved(TarrowAppearance::dark), QColor(0xFF, 0x9F, 0x0A));
    EXPECT_EQ(OrvaneSystemColors::destructive().resolved(TarrowAppearance::light), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(OrvaneSystemColors::destructive().resolved(TarrowAppearance::dark), QColor(0xFF, 0x45, 0x3A));

    // Only the window colour is set, and its lightness alone must decide which variant is chosen.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    for (const TarrowSchemeColor* color : {&OrvaneSystemColors::success(), &OrvaneSystemColors::warning(),
                                           &OrvaneSystemColors::destructive(), &OrvaneSystemColors::controlFill()}) {
        EXPECT_EQ(color->resolved(dark), color->dark);
        EXPECT_EQ(color->resolved(light), color->light);
        // If both variants were equal, the two checks above would pass even with the wrong one
        // picked.
        EXPECT_NE(color->light, color->dark);
    }
}
