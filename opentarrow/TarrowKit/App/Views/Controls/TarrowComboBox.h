#pragma once

#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include <QComboBox>

// A pop-up menu drawn from its palette in every window: a rounded field holding the current
// entry with the arrow inside its border, and a list whose entries take the same palette (the
// selected one in the highlight colour, the current one checked). The list opens with the
// palette the combo box has then. Keyboard focus (Tab) shows as the border in the highlight
// colour, also when it comes back from the list, a dialog or another window; a click shows
// none. Screen readers hear a combo box named by its accessible name (the label of its row),
// its value being the current entry.
class TarrowComboBox : public QComboBox {
public:
    static constexpr double cornerRadius = 5;

    explicit TarrowComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    // Wide enough for its longest entry in the field and in the list.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the arrow is drawn, inside the field's border.
    QRectF arrowRect() const;
    QRectF fieldRect() const;
    bool hasKeyboardFocus() const { return hasFocus() && keyboardFocus_.isKeyboard(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    TarrowKeyboardFocus keyboardFocus_{this};
    bool hovering_ = false;
};
