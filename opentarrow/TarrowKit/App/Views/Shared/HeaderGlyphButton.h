#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QColor>
#include <QString>

#include <functional>

// The top bar's square glyph button: a glyph drawn in the colour the button picks from its
// active and hover states, over a rounded fill and outline shown only under the pointer. The
// hover look switches at once. Main thread only.
class HeaderGlyphButton : public TarrowEnvironmentButton {
public:
    // Draws the glyph centred in `square` in `color`.
    using Glyph = std::function<void(QPainter& painter, const QRectF& square, const QColor& color)>;

    HeaderGlyphButton(bool isActive, QColor activeColor, const QString& help, std::function<void()> action, Glyph glyph,
                      QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool isActive);
    const QColor& activeColor() const { return activeColor_; }
    void setActiveColor(const QColor& color);
    void setHelp(const QString& help);
    void setGlyph(Glyph glyph);

    // The glyph's colour: the active colour, else the primary label a little faded under the
    // pointer, else the inactive icon colour.
    QColor foreground() const;
    static QColor foreground(bool isActive, const QColor& activeColor, bool isHovering,
                             const TarrowEnvironmentValues& environment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The glyph square (the whole button).
    QRectF square() const;

private:
    bool isActive_;
    QColor activeColor_;
    Glyph glyph_;
};
