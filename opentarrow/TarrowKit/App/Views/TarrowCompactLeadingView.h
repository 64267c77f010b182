#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

// The default compact leading view: the "house" symbol in the compact glyph font's size and
// weight, primary label colour at the compact glyph opacity, centred in the compact slot.
class TarrowCompactLeadingView final : public TarrowEnvironmentView {
public:
    explicit TarrowCompactLeadingView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
