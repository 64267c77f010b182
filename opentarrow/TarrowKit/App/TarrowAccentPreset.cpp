/*
 * Turns an accent preset into its picker label and its paint colour, each through a switch with no
 * default branch, so a compiler can warn when a preset added to the enum is missing here.
 */
#include "TarrowKit/App/TarrowAccentPreset.h"

std::string_view displayName(TarrowAccentPreset preset)
{
    switch (preset) {
    case TarrowAccentPreset::system: return "System";
    case TarrowAccentPreset::red: return "Red";
    // Only the label differs: rawValue still gives "orange", so rewording this text leaves the raw
    // value alone.
    case TarrowAccentPreset::orange: return "Amber";
    case TarrowAccentPreset::lime: return "Lime";
    case TarrowAccentPreset::green: return "Green";
    case TarrowAccentPreset::teal: return "Teal";
    case TarrowAccentPreset::cyan: return "Cyan";
    case TarrowAccentPreset::blue: return "Blue";
    case TarrowAccentPreset::violet: return "Violet";
    case TarrowAccentPreset::rose: return "Rose";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; the result is
    // then an empty view.
    return {};
}

QColor color(TarrowAccentPreset preset, const QColor& fallbackSystem)
{
    switch (preset) {
    case TarrowAccentPreset::system: return fallbackSystem;
    case TarrowAccentPreset::red: return QColor::fromRgbF(1.0f, 0.36f, 0.41f);
    case TarrowAccentPreset::orange: return QColor::fromRgbF(0.95f, 0.65f, 0.35f);
    case TarrowAccentPreset::lime: return QColor::fromRgbF(0.77f, 0.91f, 0.36f);
    case TarrowAccentPreset::green: return QColor::fromRgbF(0.27f, 0.83f, 0.51f);
    case TarrowAccentPreset::teal: return QColor::fromRgbF(0.36f, 0.75f, 0.71f);
    case TarrowAccentPreset::cyan: return QColor::fromRgbF(0.16f, 0.66f, 0.88f);
    case TarrowAccentPreset::blue: return QColor::fromRgbF(0.29f, 0.55f, 1.0f);
    case TarrowAccentPreset::violet: return QColor::fromRgbF(0.53f, 0.42f, 1.0f);
    case TarrowAccentPreset::rose: return QColor::fromRgbF(0.91f, 0.42f, 0.64f);
    }
    // An out-of-range preset is painted like `system`, so the caller still gets a colour it
    // supplied.
    return fallbackSystem;
}
