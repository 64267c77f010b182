/*
 * Tests how styles map to numbers and how a palette is derived from one accent colour. The palette
 * tests pass an accent to fromAccent and compare the resulting shades with values written out by
 * hand, covering hues that wrap, components that clamp, translucent accents and an invalid one.
 * The last test takes four of those shades as the stops of starlightColor and checks the blend at
 * and between them. Colours are compared as fractions within one shared tolerance.
 */
#include "DesignSystem/Loading/OrvaneLoadingPalette.h"
#include "DesignSystem/Loading/OrvaneLoadingStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// About half an 8-bit colour step (1/255 ≈ 0.0039), so rounding passes but a full step does not.
constexpr double tolerance = 2e-3;

double hueOf(const QColor& color)
{
    // Qt reports a hue of −1 for colours without one, such as greys; this reads them as hue 0.
    return std::max(0.0f, color.hsvHueF());
}

void expectSameColor(const QColor& actual, const QColor& expected, const char* what)
{
    EXPECT_NEAR(actual.redF(), expected.redF(), tolerance) << what;
    EXPECT_NEAR(actual.greenF(), expected.greenF(), tolerance) << what;
    EXPECT_NEAR(actual.blueF(), expected.blueF(), tolerance) << what;
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), tolerance) << what;
}

} // namespace

TEST(OrvaneLoadingStyle, RawValuesRunFromOneToTwentyInOrder)
{
    // 0 and 21 are the nearest numbers outside the range, and both must give no style.
    EXPECT_EQ(loadingStyleFromRawValue(0), std::nullopt);
    EXPECT_EQ(loadingStyleFromRawValue(21), std::nullopt);
    EXPECT_EQ(loadingStyleFromRawValue(16), OrvaneLoadingStyle::starlightWave);
    const auto styles = allLoadingStyles();
    EXPECT_EQ(styles.front(), OrvaneLoadingStyle::glint);
    EXPECT_EQ(styles.back(), OrvaneLoadingStyle::cosmicPulse);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        // Ties each position to its number, so a gap, a repeat or a swap in the list fails here.
        EXPECT_EQ(rawValue(styles[i]), static_cast<int>(i) + 1);
    }
}

TEST(OrvaneLoadingPalette, DerivesShadesWithWrappedHuesAndClampedComponents)
{
    // The rows below fill these fields by position, so their order matters. Hues, saturations and
    // brightnesses are fractions from 0 to 1.
    struct Case {
        const char* what;
        QColor accent;
        double deepHue, deepSaturation, deepBrightness;
        double luminousSaturation, luminousBrightness;
        double coolHue, coolSaturation, coolBrightness;
        double warmHue, warmSaturation, warmBrightness;
    };
    const auto hsv = [](double h, double s, double v) { return QColor::fromHsvF(float(h), float(s), float(v)); };
    // Expected hues lie 0.025 below the accent for deep, 0.065 above for cool and 0.055 below for
    // warm, modulo 1: 0.02 − 0.025 wraps to 0.995, and 0.95 + 0.065 to 0.015. The black row shows
    // the lower limits: deep brightness stays at 0.34 and the neighbours' saturation at 0.42
    // although the accent has 0 for both.
    const Case cases[] = {
        {"hue 0.02 wraps below zero", hsv(0.02, 0.5, 0.5), 0.995, 0.57, 0.34, 0.34, 0.66, 0.085, 0.44, 0.56, 0.965,
         0.45, 0.57},
        {"hue 0.95 wraps above one", hsv(0.95, 0.5, 0.5), 0.925, 0.57, 0.34, 0.34, 0.66, 0.015, 0.44, 0.56, 0.895, 0.45,
         0.57},
        {"full saturation and brightness clamp", hsv(0.6, 1, 1), 0.575, 1, 0.68, 0.66, 1, 0.665, 0.88, 1, 0.545, 0.9,
         1},
        {"black", QColor(0, 0, 0), 0.975, 0.03, 0.34, 0.34, 0.08, 0.065, 0.42, 0.04, 0.945, 0.42, 0.03},
        {"grey reads hue 0", QColor(128, 128, 128), 0.975, 0.03, 0.68 * 128 / 255, 0.34,
         std::min(1.16 * 128 / 255 + 0.08, 1.0), 0.065, 0.42, 1.04 * 128 / 255 + 0.04, 0.945, 0.42,
         1.08 * 128 / 255 + 0.03},
    };
    for (const Case& c : cases) {
        const OrvaneLoadingPalette palette = OrvaneLoadingPalette::fromAccent(c.accent);
        SCOPED_TRACE(c.what);
        expectSameColor(palette.base, c.accent, "base is the accent");
        // Hues are compared as plain numbers, so 0.999 and 0.001 would count as far apart. Keep
        // the expected hues of new cases clear of that seam.
        EXPECT_NEAR(hueOf(palette.deep), c.deepHue, tolerance);
        EXPECT_NEAR(palette.deep.hsvSaturationF(), c.deepSaturation, tolerance);
        EXPECT_NEAR(palette.deep.valueF(), c.deepBrightness, tolerance);
        EXPECT_NEAR(palette.luminous.hsvSaturationF(), c.luminousSaturation, tolerance);
        EXPECT_NEAR(palette.luminous.valueF(), c.luminousBrightness, tolerance);
        EXPECT_NEAR(hueOf(palette.coolNeighbor), c.coolHue, tolerance);
        EXPECT_NEAR(hueOf(palette.warmNeighbor), c.warmHue, tolerance);
        EXPECT_NEAR(palette.coolNeighbor.hsvSaturationF(), c.coolSaturation, tolerance);
        EXPECT_NEAR(palette.coolNeighbor.valueF(), c.coolBrightness, tolerance);
        EXPECT_NEAR(palette.warmNeighbor.hsvSaturationF(), c.warmSaturation, tolerance);
        EXPECT_NEAR(palette.warmNeighbor.valueF(), c.warmBrightness, tolerance);
        for (const QColor& shade : {palette.deep, palette.luminous, palette.coolNeighbor, palette.warmNeighbor}) {
            EXPECT_EQ(shade.alphaF(), 1.0f);
        }
    }
}

TEST(OrvaneLoadingPalette, BaseKeepsTheAccentsAlphaAndAnInvalidAccentTakesTheDesktopAccent)
{
    const OrvaneLoadingPalette translucent = OrvaneLoadingPalette::fromAccent(QColor(200, 40, 90, 128));
    EXPECT_EQ(translucent.base.alpha(), 128);
    // Only base carries the accent's transparency; the derived shade is opaque.
    EXPECT_EQ(translucent.deep.alpha(), 255);

    const OrvaneLoadingPalette fallback = OrvaneLoadingPalette::fromAccent(QColor());
    // The desktop accent varies between machines, so validity is all that can be expected here.
    EXPECT_TRUE(fallback.base.isValid());
    EXPECT_TRUE(fallback.deep.isValid());
}

TEST(OrvaneLoadingPalette, StarlightCycleBlendsBetweenItsStops)
{
    const OrvaneLoadingPalette palette = OrvaneLoadingPalette::fromAccent(QColor(10, 132, 255));
    // The plain average of two stops, channel by channel in RGB. It is expected at phase 0.125,
    // midway between the stops at 0 and 0.25.
    const QColor halfway = QColor::fromRgbF((palette.warmNeighbor.redF() + palette.luminous.redF()) / 2,
                                            (palette.warmNeighbor.greenF() + palette.luminous.greenF()) / 2,
                                            (palette.warmNeighbor.blueF() + palette.luminous.blueF()) / 2, 1);
    // The four stops sit a quarter apart and whole turns drop out, so 1 and 2 equal 0. Negative
    // phases wrap upwards: −0.25 becomes 0.75, which is deep. NaN has no place in the cycle and
    // must give the first stop.
    const struct {
        double phase;
        QColor expected;
    } cases[] = {
        {0, palette.warmNeighbor},
        {1, palette.warmNeighbor},
        {2, palette.warmNeighbor},
        {0.25, palette.luminous},
        {0.5, palette.coolNeighbor},
        {-0.5, palette.coolNeighbor},
        {0.75, palette.deep},
        {-0.25, palette.deep},
        {0.125, halfway},
        {std::numeric_limits<double>::quiet_NaN(), palette.warmNeighbor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        expectSameColor(palette.starlightColor(c.phase), c.expected, "starlight colour");
    }
}
