#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/Settings/AIProviderPresentationState.h"

#include <QAbstractButton>

class AIProviderLogo;
class AIProviderStatusView;
class QLabel;
struct OrvaneViewContext;

// One connection in the AI page's list: the provider's mark, the connection's name over its
// method and whether it is configured, and a badge for the current or connecting
// connection. Clicking anywhere on it opens the connection's page through the settings
// navigator. It reads as checked (selected) while it is the current connection.
class SettingsProviderRow : public QAbstractButton {
public:
    SettingsProviderRow(AIConnectionOption option, AIProviderPresentationState status,
                        const OrvaneViewContext* context = nullptr, QWidget* parent = nullptr);

    void setStatus(AIProviderPresentationState status);
    AIConnectionOption option() const { return option_; }
    AIProviderPresentationState status() const { return status_; }

    QLabel* title() const { return title_; }
    QLabel* method() const { return method_; }
    QLabel* setup() const { return setup_; }
    // The badge, hidden for a connected or unconfigured connection.
    AIProviderStatusView* badge() const { return badge_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    void apply();
    void openPage();

    AIConnectionOption option_;
    AIProviderPresentationState status_;
    AIProviderLogo* logo_;
    QLabel* title_;
    QLabel* method_;
    QLabel* setup_;
    AIProviderStatusView* badge_;
};
