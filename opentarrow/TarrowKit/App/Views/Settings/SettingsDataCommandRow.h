#pragma once

#include "TarrowKit/App/Views/Settings/SettingsDataCommandStyle.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QRectF>

#include <functional>
#include <string>

// A command of the settings' "Data" group as one button: an icon, a title over an explanation
// that wraps onto as many lines as it needs, and a chevron at the trailing edge; icon and chevron
// stay centred against the text. Under the pointer a standard row turns to the accent; a
// destructive row is red throughout and only its chevron changes. Main thread only.
class SettingsDataCommandRow final : public TarrowEnvironmentButton {
public:
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF subtitle;
        QRectF chevron;
        double height = 0;
    };

    SettingsDataCommandRow(QString title, QString subtitle, std::string icon, SettingsDataCommandStyle style,
                           std::function<void()> action, QWidget* parent = nullptr);

    SettingsDataCommandStyle style() const { return style_; }
    SettingsDataCommandTints tints() const;
    Layout layout(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString subtitle_;
    std::string icon_;
    SettingsDataCommandStyle style_;
};
