#include "Plugins/UI/PluginActionBar.h"

#include "Plugins/Core/PluginRegistry.h"
#include "Plugins/UI/PluginActionButton.h"

#include <QVBoxLayout>

#include <algorithm>

PluginActionBar::PluginActionBar(const OrvaneViewContext& context, PluginRegistry& registry,
                                 OrvanePluginExecution execution, QWidget* parent)
    : QWidget(parent), context_(context), registry_(registry), execution_(std::move(execution)),
      column_(new QVBoxLayout(this)), refreshes_(this, [this] { refresh(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    registryChanges_ = registry_.observeWillChange([this] { refreshes_.schedule(); });
    refreshes_.renderNow();
}

PluginActionBar::~PluginActionBar() = default;

PluginActionButton* PluginActionBar::button(OrvanePluginID id) const
{
    const auto found = std::ranges::find_if(
        buttons_, [id](PluginActionButton* button) { return button->model().descriptor().id == id; });
    return found == buttons_.end() ? nullptr : *found;
}

void PluginActionBar::refresh()
{
    const std::vector<OrvanePluginDescriptor> actions = registry_.availableActions();
    const bool sameActions =
        std::ranges::equal(actions, buttons_, [](const auto& descriptor, PluginActionButton* button) {
            return descriptor == button->model().descriptor();
        });
    if (sameActions) {
        for (PluginActionButton* button : buttons_) {
            button->refresh();
        }
        updateVisibility();
        return;
    }
    // Keep the buttons of plug-ins still offered (a running save lives in its button), in the
    // registry's order.
    std::vector<PluginActionButton*> kept;
    for (const OrvanePluginDescriptor& descriptor : actions) {
        PluginActionButton* existing = button(descriptor.id);
        if (existing != nullptr && existing->model().descriptor() == descriptor) {
            existing->refresh();
            kept.push_back(existing);
        } else {
            kept.push_back(makeButton(descriptor));
        }
    }
    for (PluginActionButton* old : buttons_) {
        if (std::ranges::find(kept, old) == kept.end()) {
            delete old;
        }
    }
    buttons_ = std::move(kept);
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        column_->removeWidget(buttons_[index]);
        column_->insertWidget(static_cast<int>(index), buttons_[index], 0, Qt::AlignHCenter);
    }
    updateVisibility();
}

void PluginActionBar::updateVisibility()
{
    if (buttons_.empty()) {
        if (!isHidden()) {
            hide();
        }
    } else if (isHidden() && parentWidget() != nullptr) {
        // Shown with its parent; a bar not yet placed in the column must not open as a window.
        show();
    }
}

PluginActionButton* PluginActionBar::makeButton(const OrvanePluginDescriptor& descriptor)
{
    PluginRegistry* registry = &registry_;
    const OrvanePluginID id = descriptor.id;
    auto executionState = [registry, id, execution = execution_] {
        return registry->executionCoordinator().state(id, execution);
    };
    auto action = [registry, id, execution = execution_](bool allowRepeat, CancellationToken token) {
        return registry->perform(id, execution, allowRepeat, std::move(token));
    };
    return new PluginActionButton(context_, descriptor, std::move(executionState), std::move(action), this);
}
