#pragma once

#include "TarrowKit/App/TarrowFontSpec.h"

// The text styles of a window, in logical pixels: what a label asks for by name.
enum class TarrowTextStyle { body, headline, title2, subheadline, caption };

struct TarrowThemeType {
    TarrowFontSpec body{13};
    TarrowFontSpec headline{13, QFont::DemiBold};
    TarrowFontSpec title2{17, QFont::Bold};
    TarrowFontSpec subheadline{11};
    TarrowFontSpec caption{10};

    const TarrowFontSpec& spec(TarrowTextStyle style) const
    {
        switch (style) {
        case TarrowTextStyle::body: return body;
        case TarrowTextStyle::headline: return headline;
        case TarrowTextStyle::title2: return title2;
        case TarrowTextStyle::subheadline: return subheadline;
        case TarrowTextStyle::caption: return caption;
        }
        return body;
    }

    bool operator==(const TarrowThemeType&) const = default;
};
