#pragma once

#include <QWidget>

#include <string>

class QLabel;

// A setting's two-line label: the title in the inherited font and colour, with a one-line
// explanation under it in the subheadline font at the secondary level, 2 px apart. Both wrap.
class SettingsRowLabel : public QWidget {
public:
    SettingsRowLabel(std::string title, std::string detail, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; }

private:
    QLabel* title_;
    QLabel* detail_;
};
