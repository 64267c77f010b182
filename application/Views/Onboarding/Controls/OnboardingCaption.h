#pragma once

#include <QLabel>

// The caption over a setup panel's content ("Global shortcut", "Default action"): 13-point
// semibold in the primary text colour.
class OnboardingCaption final : public QLabel {
public:
    explicit OnboardingCaption(const QString& text, QWidget* parent = nullptr);
};
