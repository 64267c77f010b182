#pragma once

#include "TarrowKit/App/Theme/TarrowTextRole.h"
#include "TarrowKit/App/Theme/TarrowTheme.h"

#include <optional>

class QWidget;

// Gives a window one theme that every view inside it reads and that reaches what the window
// opens: its menus, combo box lists, tooltips and message, confirmation and file dialogs take the
// window's palette when they are polished or shown, and a combo box's list draws its items with
// the palette. Main thread only; needs a QApplication.
class TarrowWindowTheme {
public:
    TarrowWindowTheme() = delete;

    // Gives `window` `theme` (replacing any it had): its palette, and what its views and the
    // windows it has open read through `of`. Views repaint.
    static void apply(QWidget* window, const TarrowTheme& theme);
    // The theme `view` draws with: the nearest one applied above it, through the owners of the
    // windows it is in; inside the panel's environment the panel's; else one derived from the
    // view's palette.
    static TarrowTheme of(const QWidget* view);
    // Only an applied or panel theme; none where `of` would derive one.
    static std::optional<TarrowTheme> appliedTo(const QWidget* view);
    // Gives `widget`'s text and symbols (what it draws in its palette's window text, text and
    // button text colours) the colour of `role` in its window's theme, now and whenever the theme changes or
    // the widget moves: no view re-tints its parts by hand. Disabled, the widget keeps the
    // palette's disabled colours.
    static void setTextRole(QWidget* widget, TarrowTextRole role);
    static std::optional<TarrowTextRole> textRole(const QWidget* widget);

    // Makes `opened`, a window without a parent widget (a box over the panel), take the theme of
    // `owner` and of whatever `owner` is inside.
    static void follow(QWidget* opened, QWidget* owner);
};
