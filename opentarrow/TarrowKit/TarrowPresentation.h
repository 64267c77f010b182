#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The person's choice of chrome: the notch form where the screen has a notch and the floating
// form elsewhere, or always one of the two. Stored by its raw value.
enum class TarrowPresentation { auto_, notch, floating };

template <>
struct EnumCases<TarrowPresentation> {
    static constexpr std::array values{TarrowPresentation::auto_, TarrowPresentation::notch,
                                       TarrowPresentation::floating};
};

constexpr std::string_view rawValue(TarrowPresentation presentation)
{
    switch (presentation) {
    case TarrowPresentation::auto_: return "auto";
    case TarrowPresentation::notch: return "notch";
    case TarrowPresentation::floating: return "floating";
    }
    return {};
}

// Whether the chrome floats below the menu bar on a screen with or without a notch.
constexpr bool isFloating(TarrowPresentation presentation, bool screenHasNotch)
{
    switch (presentation) {
    case TarrowPresentation::auto_: return !screenHasNotch;
    case TarrowPresentation::notch: return false;
    case TarrowPresentation::floating: return true;
    }
    return false;
}
