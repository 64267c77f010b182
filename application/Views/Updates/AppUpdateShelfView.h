#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Updates/AppUpdatePrompt.h"

#include <QWidget>

#include <vector>

class AppUpdateController;
class AppUpdateShelfRow;
class TarrowAttachedAccessoryContent;
class TarrowFrameClock;

// The update shelf, the content of the panel's attached accessory, 492 points wide: it asks to
// hang below the chrome while the controller's state is `shelf` with an update known, and draws
// the update's row whenever one is known, so a shelf turned into the top-bar reminder still
// shows its row while the card goes. "Update" asks the update service for a check the person
// started; the cross puts the update off (AppUpdatePrompt::remindLater). Renders on the turn
// after the controller changes.
class AppUpdateShelfView final : public QWidget {
public:
    static constexpr double width = 492;

    AppUpdateShelfView(AppUpdateController& updates, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    const AppUpdatePrompt& prompt() const { return prompt_; }
    TarrowAttachedAccessoryContent* accessoryContent() const { return accessoryContent_; }
    AppUpdateShelfRow* row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void render();

    AppUpdateController& updates_;
    AppUpdatePrompt prompt_;
    AppUpdateShelfRow* row_;
    TarrowAttachedAccessoryContent* accessoryContent_;
    RenderOncePerTurn renders_;
    std::vector<Subscription> subscriptions_;
};
