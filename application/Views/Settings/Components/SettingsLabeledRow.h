#pragma once

#include <QWidget>

#include <string>

class SettingsRowLabel;

// A labelled-content row: the setting's two-line label at the leading edge, taking the room
// left, and its control at the trailing edge, vertically centred.
class SettingsLabeledRow : public QWidget {
public:
    SettingsLabeledRow(std::string title, std::string detail, QWidget* control, QWidget* parent = nullptr);

    // For a setting without an explanation: the title alone, centred on the control.
    void hideDetail();

    SettingsRowLabel* label() const { return label_; }
    QWidget* control() const { return control_; }

private:
    SettingsRowLabel* label_;
    QWidget* control_;
};
