#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QColor>

// A check box: a small rounded box, then its title. Unchecked, the box is outlined in the
// window's text colour, so it stands out of light and dark surfaces alike; checked, it is
// filled with its tint and carries a check mark. The tint is the palette's highlight with its
// highlighted text for the mark unless a window gives its own. Clicking the box or the title
// toggles it; screen readers hear a check box named by the title, with its checked state.
class TarrowCheckBox : public TarrowEnvironmentButton {
public:
    static constexpr double boxSize = 14;
    static constexpr double boxCornerRadius = 4;
    static constexpr double titleSpacing = 7;

    explicit TarrowCheckBox(const QString& title, QWidget* parent = nullptr);

    // The checked box's fill and the mark drawn on it.
    void setTint(QColor fill, QColor mark);
    QColor tintFill() const;
    QColor tintMark() const;

    // The box, within the control.
    QRectF boxRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tintFill_;
    QColor tintMark_;
};
