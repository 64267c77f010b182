#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <QRegion>

// Content inside a faded widget that paints only part of its own area says where, so that a
// fade renders and repaints only that part.
class TarrowFadedContent {
public:
    virtual ~TarrowFadedContent() = default;
    // Where this widget and its children paint, in its own coordinates.
    virtual QRegion paintedArea() const = 0;
};

// Paints a widget and everything inside it at one opacity, as a single layer. When the
// content inside declares where it paints (TarrowFadedContent), only that part is rendered
// and repainted on each change of opacity; otherwise the whole widget is. Main thread only.
class TarrowContentFadeEffect final : public QGraphicsEffect {
public:
    // `target` is the widget the effect is set on.
    explicit TarrowContentFadeEffect(QWidget* target);

    // 0 to 1.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    // Where the target's content paints, in the target's coordinates.
    QRegion paintedArea() const;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> target_;
    double opacity_ = 1;
};
