/*
 * Gathers the chrome's sizes, spacings and opacities in one plain value with usable defaults. The
 * fields do not depend on one another: changing one in a copy adjusts no other, and nothing here
 * checks ranges. A few defaults are taken from TarrowLayout and follow it, while the rest are
 * literals set here.
 */
#pragma once

#include "TarrowKit/App/TarrowLayout.h"

// Every layout constant of the panel chrome, in points (Qt logical pixels); fields ending in
// Opacity are opacities, `settingsSectionLabelTracking` is letter spacing. The prefixes name the
// part each sizes: top bar, header icons, brand mark, compact slots, status banner, placeholder,
// the built-in settings pages and the shortcut key caps. The `shelf`, `activity` and
// `volumeGlyph` values size pieces no view of the shell draws; hosts may.
struct TarrowChromeMetrics {
    // Taken from TarrowLayout, as are topBarHeight, breadcrumbMaxWidth and compactSlotSize;
    // overriding one in a copy does not alter the TarrowLayout constant.
    double edgePadding = TarrowLayout::edgePadding;
    double expandedColumnSpacing = 8;
    double topBarHeight = TarrowLayout::topBarHeight;
    double topBarItemSpacing = 8;
    double leadingClusterSpacing = 6;
    double trailingClusterSpacing = 4;
    double breadcrumbMaxWidth = TarrowLayout::breadcrumbMaxWidth;
    double headerIconSize = 24;
    // Below half of headerIconSize (7 against 12), so a square of that size gets rounded corners
    // and does not become a circle.
    double headerIconCornerRadius = 7;
    double headerIconStrokeWidth = 1;
    double headerIconHoverLabelOpacity = 0.92;
    double brandMarkSize = 11;
    // A tenth of brandMarkSize. The ratio is not computed, so a mark enlarged to 22 keeps a 1.1
    // stroke unless this is raised to 2.2 as well.
    double brandMarkStrokeWidth = 1.1;
    double brandMarkOpacity = 0.92;
    double compactSlotSize = TarrowLayout::compactSlotSize;
    double compactLeadingGlyphOpacity = 0.88;
    // Starts out equal to brandMarkSize, with the same stroke width, but is a separate literal:
    // resizing one mark leaves the other as it was.
    double compactTrailingMarkSize = 11;
    double compactTrailingMarkStrokeWidth = 1.1;
    double compactTrailingMarkOpacity = 0.82;
    double bannerRowSpacing = 8;
    double bannerCornerRadius = 10;
    double bannerContentHorizontalPadding = 10;
    double bannerContentVerticalPadding = 7;
    double bannerSeverityGlyphTopInset = 1;
    double bannerDismissButtonSize = 18;
    double bannerMessageLabelOpacity = 0.92;
    double bannerStrokeOpacity = 0.65;
    double bannerStrokeWidth = 0.5;
    double shelfContentSpacing = 8;
    double shelfRootVerticalPadding = 6;
    double shelfDropZoneVerticalPadding = 28;
    double shelfDropZoneCornerRadius = 12;
    double shelfDropZoneStrokeWidth = 1;
    double shelfHeaderSpacing = 10;
    double shelfChipSpacing = 4;
    double shelfChipWidth = 72;
    double shelfChipPadding = 8;
    double shelfChipCornerRadius = 10;
    double shelfIconSize = 34;
    double shelfRowVerticalPadding = 2;
    double activityCardSpacing = 12;
    double activityIconWidth = 30;
    double activityTextSpacing = 2;
    double activityCardVerticalPadding = 16;
    double activityCardHorizontalPadding = 8;
    double volumeGlyphOpacity = 0.85;
    double placeholderStackSpacing = 10;
    double placeholderMarkSize = 28;
    // Thinner in proportion than the small marks: 2 on 28 is about a fourteenth, against a tenth
    // for them.
    double placeholderMarkStrokeWidth = 2;
    double placeholderVerticalPadding = 40;
    double settingsSectionSpacing = 16;
    double settingsGroupSpacing = 12;
    double settingsRowSpacing = 10;
    double settingsBlockSpacing = 10;
    double settingsFieldSpacing = 5;
    double settingsTextSpacing = 2;
    double settingsAboutTextSpacing = 3;
    double settingsInlineSpacing = 6;
    double settingsContentBottomPadding = 14;
    double settingsRowVerticalPadding = 4;
    double settingsIconWidth = 18;
    double settingsDisclosureGutter = 24;
    // The one field here that is neither a size in points nor an opacity.
    double settingsSectionLabelTracking = 0.42;
    double settingsConnectorWidth = 1;
    double settingsConnectorOpacity = 0.5;
    double settingsAccentSwatchSize = 18;
    double settingsAccentSwatchStrokeWidth = 1.5;
    double settingsAccentSwatchSelectedOpacity = 0.85;
    double shortcutKeyCapMinWidth = 24;
    double shortcutKeyCapMinHeight = 22;
    double shortcutKeyCapCornerRadius = 6;
    double shortcutKeyCapLabelOpacity = 0.92;
    // The cap's fill, outline and label have separate opacities, so fading a whole key cap means
    // changing all three.
    double shortcutKeyCapFillOpacity = 0.55;
    double shortcutKeyCapStrokeOpacity = 0.35;
    double shortcutKeyCapStrokeWidth = 1;
    double shortcutKeyCapSpacing = 4;
    double settingsRecordingHorizontalPadding = 10;
    // Matches shortcutKeyCapMinHeight by value only; change both to keep the two minimum heights
    // equal.
    double settingsRecordingMinHeight = 22;
    double settingsRecordingFillOpacity = 0.7;
    double settingsRecordingStrokeOpacity = 0.6;
    double settingsRecordingStrokeWidth = 1;
    double settingsTitleEmphasisOpacity = 0.95;
    double settingsRecordingLabelOpacity = 0.9;
    double settingsFailureRowSpacing = 4;

    // The instance is created on the first call and lives until the program ends, so holding the
    // reference is fine; to vary a value, copy the struct and edit the copy.
    static const TarrowChromeMetrics& default_()
    {
        static const TarrowChromeMetrics value{};
        return value;
    }

    // Compares every field exactly, with no tolerance: 0.1 + 0.2 does not equal 0.3, and a NaN in
    // any field makes a value unequal even to itself. A field added above joins the comparison by
    // itself.
    bool operator==(const TarrowChromeMetrics&) const = default;
};
