#pragma once

#include "Plugins/Core/OrvanePluginDescriptor.h"
#include "Plugins/Core/OrvanePluginExecution.h"
#include "Plugins/Core/OrvanePluginID.h"
#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <QWidget>

#include <vector>

class PluginActionButton;
class PluginRegistry;
class QVBoxLayout;

// The plug-in buttons under one finished result: one PluginActionButton per configured
// plug-in, in the registry's order, in a zero-margin column with 4 points between buttons.
// The registry announces a change before it happens, so the bar reads it on the next turn:
// buttons are added or removed only when the configured plug-ins change, and otherwise only
// read their state again (a button that went away would cancel its save). Hidden while it has
// no button, so the column around it adds no spacing. The registry must outlive it.
class PluginActionBar final : public QWidget {
public:
    static constexpr int spacing = 4;

    PluginActionBar(const OrvaneViewContext& context, PluginRegistry& registry, OrvanePluginExecution execution,
                    QWidget* parent = nullptr);
    ~PluginActionBar() override;

    // The buttons, in the registry's order.
    const std::vector<PluginActionButton*>& buttons() const { return buttons_; }
    PluginActionButton* button(OrvanePluginID id) const;
    // Reads the registry now (it otherwise does so on the turn after an announcement).
    void refresh();
    bool isRefreshPending() const { return refreshes_.isPending(); }

private:
    PluginActionButton* makeButton(const OrvanePluginDescriptor& descriptor);
    void updateVisibility();

    OrvaneViewContext context_;
    PluginRegistry& registry_;
    OrvanePluginExecution execution_;
    QVBoxLayout* column_;
    std::vector<PluginActionButton*> buttons_;
    RenderOncePerTurn refreshes_;
    Subscription registryChanges_;
};
