#pragma once

#include <QCursor>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Runs xdotool against the test's X server; the test fails when it does.
inline void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Moves the pointer to `point` and waits until it is there. xdotool's --sync waits for the
// pointer to leave where it was, so a move to where it already is would wait until xdotool
// gives up.
inline void movePointerTo(QPoint point)
{
    if (QCursor::pos() == point) {
        return;
    }
    xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
}
