#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QRectF>

#include <string>

// One key cap: a symbol on a rounded square at least the metrics' minimum size, as wide as the
// symbol's text when that is wider (no padding). The outline is centred on the cap's edge, so
// the widget is the cap grown by `bleed` on every side to show its outer half.
class ShortcutKeySquircle final : public TarrowEnvironmentView {
public:
    static constexpr int bleed = 1;

    explicit ShortcutKeySquircle(std::string symbol, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    // The cap's size, without the bleed.
    QSizeF capSize() const;
    // The cap in the widget.
    QRectF capRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
};
