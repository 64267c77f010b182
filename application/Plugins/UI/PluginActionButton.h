#pragma once

#include "Plugins/UI/PluginActionButtonModel.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "Views/OrvaneViewContext.h"

#include <QPointer>

class OrvaneSpinner;
class QMessageBox;

// The square 28 × 28 button under a finished result that saves it to one plug-in: the plug-in's
// logo, a small spinner while the save runs (or another save of the result does), a tick for
// 0.7 s after it, and a warning mark with the reason as tooltip after a failure, which also goes
// to the panel's status banner. A result saved before is saved again only after an alert over
// the panel. It paints and forwards: what it shows and does is its model's. Hover, press, focus
// and status ease over 0.1 s.
class PluginActionButton final : public TarrowEnvironmentButton {
public:
    static constexpr int side = 28;

    PluginActionButton(const OrvaneViewContext& context, OrvanePluginDescriptor descriptor,
                       PluginActionButtonModel::ExecutionState executionState, PluginActionButtonModel::Action action,
                       QWidget* parent = nullptr);
    ~PluginActionButton() override;

    const PluginActionButtonModel& model() const { return model_; }
    OrvaneSpinner* spinner() const { return spinner_; }
    // The open repeat alert, else nullptr.
    QMessageBox* repeatAlert() const;

    // Reads the plug-in's state for the result again (after a registry announcement).
    void refresh();
    // What a click does: runs, asks first, or nothing.
    void activate();

    QString accessibleLabel() const override;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reportFailure(const std::string& message);
    void askBeforeRepeating();
    void render(bool animated);
    QColor tintColor(PluginActionButtonModel::Tint tint) const;

    OrvaneViewContext context_;
    PluginActionButtonModel model_;
    TarrowSymbolReplaceEffect symbol_;
    // The colour moves from `fromTint_` to the model's tint along it.
    TarrowAnimatedValue<double> tintProgress_;
    PluginActionButtonModel::Tint fromTint_ = PluginActionButtonModel::Tint::secondary;
    PluginActionButtonModel::Tint shownTint_ = PluginActionButtonModel::Tint::secondary;
    OrvaneSpinner* spinner_;
    QPointer<QMessageBox> repeatAlert_;
};
