#pragma once

#include "TarrowKit/App/TarrowFontSpec.h"

// The setup window's type, in logical pixels: every font its views set, from the welcome title
// down to the carousel's arrows.
namespace OnboardingTypography {

inline const TarrowFontSpec welcomeTitle{34, QFont::DemiBold};
inline const TarrowFontSpec stepTitle{31, QFont::DemiBold};
inline const TarrowFontSpec keyCap{18, QFont::DemiBold};
inline const TarrowFontSpec recorderPrompt{16, QFont::DemiBold};
inline const TarrowFontSpec lead{15};
inline const TarrowFontSpec subtitle{14};
inline const TarrowFontSpec carouselTitleSelected{14, QFont::DemiBold};
inline const TarrowFontSpec headline{13, QFont::DemiBold};
inline const TarrowFontSpec body{13};
inline const TarrowFontSpec control{12, QFont::Medium};
inline const TarrowFontSpec field{12};
inline const TarrowFontSpec emphasis{12, QFont::DemiBold};
inline const TarrowFontSpec checkGlyph{12, QFont::Bold};
inline const TarrowFontSpec caption{11, QFont::Medium};
inline const TarrowFontSpec footnote{11};
inline const TarrowFontSpec glyph{11, QFont::Bold};
inline const TarrowFontSpec tab{11, QFont::Medium};
inline const TarrowFontSpec tabSelected{11, QFont::DemiBold};
inline const TarrowFontSpec progressCounter{11, QFont::DemiBold, true};
inline const TarrowFontSpec carouselLabel{10.5, QFont::Medium};
inline const TarrowFontSpec carouselArrow{9, QFont::DemiBold};

// The double-copy key caps' fonts, at sizes their metrics give.
inline TarrowFontSpec keycapLabel(double pixelSize)
{
    return {pixelSize, QFont::DemiBold};
}

} // namespace OnboardingTypography
