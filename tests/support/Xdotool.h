#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Runs xdotool against the test's X server; the test fails when it does.
inline void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}
