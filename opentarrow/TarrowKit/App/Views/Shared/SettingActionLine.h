#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QColor>
#include <QRectF>
#include <QStringList>

// A settings row that is one button: an icon, a title and a short description under it. Under
// the pointer the icon and the title take the accent colour at once; the whole row, its padding
// and the empty space beside the text take the click. Main thread only.
class SettingActionLine final : public TarrowEnvironmentButton {
public:
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF detail;
        // The description as drawn: at most two lines, the second cut short with "…".
        QStringList detailLines;
        double height = 0;
    };

    SettingActionLine(std::string icon, QString title, QString detail, QColor accent, std::function<void()> action,
                      QWidget* parent = nullptr);

    QColor iconColor() const;
    QColor titleColor() const;
    Layout layout(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icon_;
    QString title_;
    QString detail_;
    QColor accent_;
};
