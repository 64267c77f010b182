#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <QWidget>

#include <vector>

class LaunchAtLoginController;
class OnboardingIconLabel;
class QPushButton;
class TarrowFrameClock;
class TarrowCheckBox;

// Offers, at the end of setup, to start Orvane at login: a check box in the accent that follows the login
// item's state (checked only while enabled) and writes only when the person clicks it, and
// under it one line when there is something to say: a link to where the desktop approves
// login items, an orange note when this build cannot be a login item, or the last change's
// failure in red, cut after two lines. It stores nothing of its own.
class LaunchAtLoginOnboardingControl final : public QWidget {
public:
    static constexpr int statusLineLimit = 2;

    LaunchAtLoginOnboardingControl(LaunchAtLoginController& controller, TarrowFrameClock& frameClock,
                                   QWidget* parent = nullptr);

    TarrowCheckBox* checkBox() const { return checkBox_; }
    // Shown only while the login item awaits approval.
    QPushButton* approvalLink() const { return approvalLink_; }
    // Shown only with a note or a failure; holds the text as shown (cut to two lines).
    OnboardingIconLabel* status() const { return status_; }
    // The note or failure in full, empty while none shows.
    const QString& statusText() const { return statusText_; }

    // `text` cut at the end of its `lines`-th line in `width` points of `font`, ending in "…".
    static QString elidedToLines(const QString& text, const QFont& font, int width, int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showStatus();

    LaunchAtLoginController& controller_;
    TarrowCheckBox* checkBox_;
    QPushButton* approvalLink_;
    OnboardingIconLabel* status_;
    QString statusText_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
