/*
 * Holds the fonts of the panel and the selection pop-up as constants, so a view picks its type by
 * purpose and a size is changed in one place. A view turns a spec into a QFont with font(), as the
 * selection pop-up does for its rows and headers. The constants are inline, so the source files
 * that include this header share one object for each.
 */
#pragma once

#include "TarrowKit/App/TarrowFontSpec.h"

// The type of Orvane's own views in the panel (results, history, updates) and of the selection
// pop-up, in logical pixels: every font they set, by what it is for.
namespace OrvanePanelTypography {

// Both tab fonts have the size 11.5: selecting a tab changes the weight alone.
inline const TarrowFontSpec actionTab{11.5, QFont::Medium};
inline const TarrowFontSpec actionTabSelected{11.5, QFont::DemiBold};
inline const TarrowFontSpec compactCount{10, QFont::DemiBold};

inline const TarrowFontSpec failureTitle{13, QFont::DemiBold};
inline const TarrowFontSpec failureDetail{11, QFont::Normal};
inline const TarrowFontSpec retry{11, QFont::Medium};
inline const TarrowFontSpec disclosureTitle{11, QFont::DemiBold};
inline const TarrowFontSpec disclosureText{12, QFont::Normal};

inline const TarrowFontSpec historyPreview{13, QFont::Medium};
inline const TarrowFontSpec historyMetadata{10, QFont::Medium, true};
inline const TarrowFontSpec historyChevron{9, QFont::DemiBold};
inline const TarrowFontSpec historyTrash{11, QFont::DemiBold};
inline const TarrowFontSpec emptyHistoryTitle{14, QFont::DemiBold};
inline const TarrowFontSpec emptyHistoryHint{12};
inline const TarrowFontSpec emptyHistoryArrow{10, QFont::Medium};
inline const TarrowFontSpec keyCap{11, QFont::DemiBold};

inline const TarrowFontSpec updateButtonTitle{10.5, QFont::DemiBold};
inline const TarrowFontSpec updateDismissGlyph{9, QFont::Bold};
inline const TarrowFontSpec updateTopBarGlyph{13, QFont::DemiBold};
inline const TarrowFontSpec updateShelfTitle{11.5, QFont::DemiBold};
inline const TarrowFontSpec updateShelfDetail{10, QFont::Medium};
inline const TarrowFontSpec updateShelfGlyph{14, QFont::DemiBold};

// The pop-up sets this font on itself as well as on its item titles.
inline const TarrowFontSpec pickerBody{13};
inline const TarrowFontSpec pickerSectionTitle{10, QFont::DemiBold};
inline const TarrowFontSpec pickerHeadline{13, QFont::DemiBold};
inline const TarrowFontSpec pickerDetail{11};

} // namespace OrvanePanelTypography
