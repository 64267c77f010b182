#pragma once

#include <QSvgRenderer>
#include <QWidget>

// The product mark, the image "OrvaneOnboardingMark" of the application's resources, scaled to
// fit a square of the given size in points. A plain image: no shadow and nothing for screen
// readers.
class OrvaneProductMark final : public QWidget {
public:
    static constexpr const char* resourcePath = ":/orvane/OrvaneOnboardingMark.svg";

    explicit OrvaneProductMark(double size, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QSvgRenderer renderer_;
};
