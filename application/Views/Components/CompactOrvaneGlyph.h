#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QIcon>

// The leading view of the compact panel: the application's menu glyph used as a template (only
// its shape counts), tinted with the theme's primary label colour and fitted, aspect kept,
// into a centred 16 × 16. Screen readers hear "Orvane".
class CompactOrvaneGlyph final : public TarrowEnvironmentView {
public:
    explicit CompactOrvaneGlyph(QIcon glyph, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon glyph_;
};
