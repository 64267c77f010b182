#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QWidget>

class TarrowFrameClock;

// A small picture of the result panel's tab strip with three placeholder lines under it: the
// tab of the default action is drawn selected, and the lines are longer for a translation.
// A change of selection slides between the two pictures.
class ActionTabsPreview final : public QWidget {
public:
    // The placeholder lines' widths for an action, top to bottom.
    static std::array<double, 3> lineWidths(OrvaneAction action);

    ActionTabsPreview(OrvaneAction selection, TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    OrvaneAction selection() const { return selection_; }
    void setSelection(OrvaneAction selection);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneAction selection_;
    // 0 with summary selected, 1 with translation.
    TarrowAnimatedValue<double> translation_;
};
