#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <string>

class TarrowFrameClock;

// A card that offers one action as the default: its symbol, a check mark when chosen, its
// title and a one-line caption. The chosen card is tinted with the accent and outlined in it;
// another lightens under the pointer, which takes the link shape. The card never chooses
// itself: the owner passes the choice in (`setSelected`) and hears clicks (`clicked`). Screen
// readers hear a button, "selected" while chosen.
class OnboardingActionChoiceCard final : public TarrowEnvironmentButton {
public:
    struct Content {
        std::string systemImage;
        QString title;
        QString caption;
    };
    static Content content(OrvaneAction action);

    static constexpr int minimumHeight = 80;
    // At least the minimum, and taller where the desktop's font takes more room for the text.
    static int naturalHeight();

    OnboardingActionChoiceCard(OrvaneAction action, bool isSelected, TarrowFrameClock& frameClock,
                               QWidget* parent = nullptr);

    OrvaneAction action() const { return action_; }
    bool isSelected() const { return isAccessibleSelected(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneAction action_;
    TarrowAnimatedValue<double> selection_;
};
