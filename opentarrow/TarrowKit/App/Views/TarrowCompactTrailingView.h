#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

// The default compact trailing view: the brand mark at the compact mark size and stroke, in the
// primary label colour at the compact mark opacity, centred in the compact slot.
class TarrowCompactTrailingView final : public TarrowEnvironmentView {
public:
    explicit TarrowCompactTrailingView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
