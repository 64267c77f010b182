/*
 * Fixes the style to the starlight wave, takes the first accent from the parent's environment, and
 * has an observer pass later accents to setAccent(), which ignores those that do not differ.
 */
#include "DesignSystem/Loading/ThinkingIndicator.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"

ThinkingIndicator::ThinkingIndicator(const QString& accessibilityLabel, TarrowFrameClock& frameClock,
                                     std::function<Date()> now, QWidget* parent)
    : OrvaneLoadingIndicator(OrvaneLoadingStyle::starlightWave, TarrowEnvironmentValues::of(parent).theme.accent,
                             accessibilityLabel, frameClock, std::move(now), parent)
{
    new TarrowEnvironmentObserver(this,
                                  [this](const TarrowEnvironmentValues& values) { setAccent(values.theme.accent); });
}
