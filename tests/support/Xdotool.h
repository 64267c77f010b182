#pragma once

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Runs xdotool against the test's X server; the test fails when it does.
inline void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Runs xdotool while this process goes on handling its events, for keys this process answers
// itself (a copy from its own window): the keys keep xdotool's pace, however long starting a
// program takes on a busy machine.
inline void xdotoolAlongside(const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForStarted()) << arguments.join(' ').toStdString();
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    ASSERT_TRUE(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << arguments.join(' ').toStdString();
}

// Moves the pointer to `point` and waits until it is there. xdotool's --sync waits for the
// pointer to leave where it was, so a move to where it already is would wait until xdotool
// gives up.
// `point` is in Qt's coordinates, which a scale factor (QT_SCALE_FACTOR) sets apart from the X
// server's pixels.
inline void movePointerTo(QPoint point)
{
    if (QCursor::pos() == point) {
        return;
    }
    const qreal scale = qGuiApp->devicePixelRatio();
    xdotool({"mousemove", "--sync", QString::number(qRound(point.x() * scale)),
             QString::number(qRound(point.y() * scale))});
}
