#pragma once

#include <QWidget>

// The tile in the control fill, with continuous corners, that holds a logo laid out centred
// on it: 36 points with 9-point corners in the header of a settings page by default.
class SettingsLogoTile : public QWidget {
public:
    static constexpr int edge = 36;
    static constexpr double cornerRadius = 9;

    explicit SettingsLogoTile(QWidget* logo, QWidget* parent = nullptr, int tileEdge = SettingsLogoTile::edge,
                              double tileCornerRadius = SettingsLogoTile::cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
};
