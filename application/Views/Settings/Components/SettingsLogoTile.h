#pragma once

#include <QWidget>

// The 36-point tile in the control fill, with 9-point continuous corners, that holds a logo
// in the header of a settings page; the logo is laid out centred on it.
class SettingsLogoTile : public QWidget {
public:
    static constexpr int edge = 36;
    static constexpr double cornerRadius = 9;

    explicit SettingsLogoTile(QWidget* logo, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
