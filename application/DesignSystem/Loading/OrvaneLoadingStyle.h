#pragma once

#include <array>
#include <optional>

// The twenty drawings the loading indicator can show, with their integer raw values.
enum class OrvaneLoadingStyle {
    glint = 1,
    travelingGlint,
    orbit,
    comet,
    twinOrbit,
    wave,
    equalizer,
    breathingOrb,
    diamond,
    signal,
    starComet,
    constellation,
    nova,
    starOrbit,
    shootingStar,
    starlightWave,
    aurora,
    prismOrbit,
    spectrumComet,
    cosmicPulse,
};

constexpr int rawValue(OrvaneLoadingStyle style)
{
    return static_cast<int>(style);
}

// Every style in raw-value order.
constexpr std::array<OrvaneLoadingStyle, 20> allLoadingStyles()
{
    std::array<OrvaneLoadingStyle, 20> styles{};
    for (int raw = 1; raw <= 20; ++raw) {
        styles[static_cast<std::size_t>(raw - 1)] = static_cast<OrvaneLoadingStyle>(raw);
    }
    return styles;
}

// The style of `raw`, or none outside 1…20.
constexpr std::optional<OrvaneLoadingStyle> loadingStyleFromRawValue(int raw)
{
    if (raw < 1 || raw > 20) {
        return std::nullopt;
    }
    return static_cast<OrvaneLoadingStyle>(raw);
}
