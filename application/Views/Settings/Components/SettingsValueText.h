#pragma once

#include <QLabel>

// A value a labelled row shows as text (a model's name), selectable with the pointer. Screen
// readers meet it as read-only text named by the row's title ("Model"), its content the value:
// a label named by its title would be read by the title alone.
class SettingsValueText final : public QLabel {
public:
    explicit SettingsValueText(const QString& accessibleName, QWidget* parent = nullptr);
};
