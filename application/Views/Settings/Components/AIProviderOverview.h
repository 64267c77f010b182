#pragma once

#include "Domain/AIConnectionOption.h"
#include "Views/Settings/AIProviderPresentationState.h"
#include "Views/Settings/Components/SettingsSection.h"

class AIProviderLogo;
class AIProviderStatusView;
class QLabel;
class SettingsLogoTile;
struct OrvaneViewContext;

// The header of a connection's page: the provider's logo on a rounded tile, the connection's
// name over how it connects, and its status badge at the trailing edge.
class AIProviderOverview : public SettingsSection {
public:
    AIProviderOverview(AIConnectionOption option, AIProviderPresentationState status,
                       const OrvaneViewContext* context = nullptr, QWidget* parent = nullptr);

    void setStatus(AIProviderPresentationState status);

    QLabel* title() const { return title_; }
    QLabel* method() const { return method_; }
    AIProviderStatusView* badge() const { return badge_; }

private:
    SettingsLogoTile* tile_;
    AIProviderLogo* logo_;
    QLabel* title_;
    QLabel* method_;
    AIProviderStatusView* badge_;
};
