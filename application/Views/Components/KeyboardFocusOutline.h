#pragma once

#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include <QWidget>

#include <vector>

// The accent outline around a view while the keyboard is in one of the widgets it watches (focus
// that came by Tab, as the kit's controls tell it), for widgets that draw no focus look of their
// own, such as a text and the scroll view around it. A layer that lets the pointer through: its
// parent places it over what it outlines, under controls that show their own focus.
class KeyboardFocusOutline final : public QWidget {
public:
    KeyboardFocusOutline(std::vector<QWidget*> watched, double cornerRadius, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Watched {
        QWidget* widget;
        TarrowKeyboardFocus focus;
    };

    std::vector<Watched> watched_;
    double cornerRadius_;
};
