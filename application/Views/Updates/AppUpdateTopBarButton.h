#pragma once

#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Updates/AppUpdatePrompt.h"

#include <vector>

class AppUpdateController;
class TarrowFrameClock;

// The top bar's reminder of an update the person put off: an accent arrow in a 26-point circle
// that tints under the pointer. It takes room only while the controller's state is `reminder`
// with an update known; it fades and grows in, and shrinks and fades out. A click asks the update
// service for a check the person started. Renders on the turn after the controller changes.
class AppUpdateTopBarButton final : public TarrowEnvironmentButton {
public:
    static constexpr double side = 26;

    AppUpdateTopBarButton(AppUpdateController& updates, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    const AppUpdatePrompt& prompt() const { return prompt_; }
    bool isOffered() const { return prompt_.reminderVersion.has_value(); }
    // 1 while offered, 0 while absent, in between while it appears or disappears.
    double presence() const { return presence_.presentedValue(); }

    // Empty while absent, so the top bar gives it no room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // While absent it stays hidden, whoever shows it, so screen readers meet no empty button.
    void setVisible(bool visible) override;

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    bool isAbsent() const { return !isOffered() && !presence_.isAnimating(); }
    // Shows or hides the button as its owner asked and the offer allows.
    void applyVisibility();

    AppUpdateController& updates_;
    AppUpdatePrompt prompt_;
    TarrowAnimatedValue<double> presence_;
    bool shownByOwner_ = false;
    RenderOncePerTurn renders_;
    std::vector<Subscription> subscriptions_;
};
