/*
 * A table of font specs, one for each text or glyph role of the chrome, each giving a size and,
 * where needed, a weight and a monospace flag. It is a plain value: default_() hands out one
 * shared constant instance, and a caller that wants other fonts copies it and assigns fields.
 * Environment values carry a copy and compare it when they decide whether a view must hear of a
 * change.
 */
#pragma once

#include "TarrowKit/App/TarrowFontSpec.h"

// Every font of the panel chrome: the desktop's UI font at the given sizes (logical pixels) and
// weights; only `settingsVersionLabel` is monospaced.
struct TarrowChromeTypography {
    TarrowFontSpec headerIcon{11, QFont::DemiBold};
    TarrowFontSpec topBarLabel{11, QFont::Normal};
    TarrowFontSpec breadcrumbChevron{8, QFont::Bold};
    TarrowFontSpec switcherChevron{7, QFont::DemiBold};
    TarrowFontSpec compactLeadingGlyph{10, QFont::DemiBold};
    TarrowFontSpec bannerSeverityGlyph{11, QFont::DemiBold};
    TarrowFontSpec bannerMessage{10.5, QFont::Medium};
    TarrowFontSpec bannerDismissGlyph{9, QFont::Bold};
    TarrowFontSpec shelfDropZoneIcon{24, QFont::Light};
    // A size alone leaves the weight to TarrowFontSpec's own default.
    TarrowFontSpec shelfCaption{11};
    TarrowFontSpec shelfHeaderLabel{11, QFont::Medium};
    TarrowFontSpec shelfChipLabel{10, QFont::Medium};
    TarrowFontSpec shelfFallbackGlyph{30, QFont::Light};
    TarrowFontSpec shelfRemoveGlyph{13};
    TarrowFontSpec activityIcon{24, QFont::Medium};
    TarrowFontSpec activityTitle{13, QFont::DemiBold};
    TarrowFontSpec activitySubtitle{11};
    TarrowFontSpec volumeGlyph{11, QFont::DemiBold};
    TarrowFontSpec placeholderTitle{14, QFont::Medium};
    TarrowFontSpec placeholderBody{11, QFont::Normal};
    TarrowFontSpec settingsSectionLabel{9, QFont::DemiBold};
    TarrowFontSpec settingsHint{9, QFont::Normal};
    TarrowFontSpec settingsCaption{10, QFont::Normal};
    TarrowFontSpec settingsVersionLabel{10, QFont::Normal, true};
    TarrowFontSpec settingsFieldLabel{10, QFont::Medium};
    TarrowFontSpec settingsCommandChevron{10, QFont::Bold};
    TarrowFontSpec settingsRowDetail{11, QFont::Normal};
    TarrowFontSpec settingsRowTitle{11, QFont::Medium};
    TarrowFontSpec settingsEmphasis{11, QFont::DemiBold};
    TarrowFontSpec settingsCommandTitle{12, QFont::Normal};
    TarrowFontSpec settingsCommandIcon{12, QFont::DemiBold};
    TarrowFontSpec settingsDisclosureChevron{8, QFont::Bold};

    // Built at the first call and kept for the life of the program, so the reference stays valid.
    static const TarrowChromeTypography& default_()
    {
        static const TarrowChromeTypography value{};
        return value;
    }

    // Defaulted, so a field added above joins the comparison by itself.
    bool operator==(const TarrowChromeTypography&) const = default;
};
