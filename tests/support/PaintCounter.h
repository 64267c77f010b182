#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>

// Installed as a widget's event filter: counts the paints it gets and the area they cover.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area = area.united(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }

    int paints = 0;
    QRect area;
};
