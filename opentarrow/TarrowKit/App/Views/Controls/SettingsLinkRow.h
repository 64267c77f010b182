#pragma once

#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <functional>

class QLabel;

// A row that opens a page of its own: a leading mark, a title over a second line, and a
// trailing part (badges) at the row's end, all laid out by the row; clicking anywhere on it, or
// Space or Return with keyboard focus, runs the row's action. Keyboard focus shows as an accent
// outline around the row. Screen readers hear a button named by the title.
class SettingsLinkRow : public TarrowEnvironmentButton {
public:
    struct Spacing {
        // Between the mark, the texts and the trailing part.
        int columns = 12;
        // Between the title and the second line.
        int lines = 2;
    };

    // The row takes the widgets it is given; `secondLine` and `trailing` may be null.
    SettingsLinkRow(QWidget* leading, QLabel* title, QWidget* secondLine, QWidget* trailing, Spacing spacing,
                    QWidget* parent = nullptr);

    QLabel* title() const { return title_; }

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicking runs the action; the row's checked state, if any, is its owner's to set.
    void nextCheckState() override {}

private:
    QLabel* title_;
};
