#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QFontMetricsF;
class QPainter;
class TarrowFrameClock;

// A short text of digits (a formatted count) drawn centred. When the text changes inside an
// animated transaction, the characters that changed roll upward (the old one leaves at the top,
// the new one comes in from below) along the transaction's animation, whether the number grew
// or shrank; characters that stay glide to their new places. Outside a transaction, with reduced
// motion or while hidden the new text shows at once. Main thread only.
class OrvaneRollingDigits final : public QWidget {
public:
    explicit OrvaneRollingDigits(TarrowFrameClock& frameClock, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);

    // Whether the last change is still rolling.
    bool isRolling() const { return progress_.isAnimating(); }
    // How far the roll has gone, 0 to 1 (1 when nothing rolls).
    double rollProgress() const { return progress_.presentedValue(); }

    // Draws `text` centred on `centreX` at `baseline` as the widget does, `progress` (0 to 1) of
    // the way in from `previous`; for drawings that hold a rolling count of their own.
    static void paintRolling(QPainter& painter, const QFontMetricsF& metrics, double centreX, double baseline,
                             const QString& previous, const QString& text, double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    QString previous_;
    QColor color_ = Qt::white;
    TarrowAnimatedValue<double> progress_;
};
