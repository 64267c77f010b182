#pragma once

#include <QApplication>
#include <QWidget>

// The first widget of type `View` that is shown, in any window of the application; or nullptr.
template <typename View>
View* visibleView()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = dynamic_cast<View*>(widget); view && view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}
