#pragma once

#include "DesignSystem/Loading/OrvaneLoadingIndicator.h"

// The application's working indicator: the starlight wave in the panel theme's accent colour,
// following the theme as it changes.
class ThinkingIndicator final : public OrvaneLoadingIndicator {
public:
    ThinkingIndicator(const QString& accessibilityLabel, TarrowFrameClock& frameClock, std::function<Date()> now,
                      QWidget* parent = nullptr);
};
