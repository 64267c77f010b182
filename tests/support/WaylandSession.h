#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// The headless Wayland session a test runs in (with-wayland-session.sh), driven through
// wayland-session.sh, with this process's events served meanwhile.
namespace WaylandSession {

// "sway", "kwin" or "mutter".
inline QString compositor()
{
    return qEnvironmentVariable("WAYLAND_COMPOSITOR");
}

// Runs wayland-session.sh with `arguments`: its exit status (-1 when it could not run). Unless
// `holdingUpThisProcess`, this process's events are served while it runs.
inline int run(const QStringList& arguments, bool holdingUpThisProcess = false)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(qEnvironmentVariable("WAYLAND_SESSION"), arguments);
    if (!process.waitForStarted()) {
        return -1;
    }
    if (holdingUpThisProcess) {
        process.waitForFinished(-1);
    }
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A native editor window holding `text`, all of it selected; true once it has the focus.
inline bool openWindow(const QString& title, const QString& text = {})
{
    return run({"open-window", title, text}) == 0;
}

inline bool hasFocus(const QString& title)
{
    return run({"focused", title}) == 0;
}

// Real key events to the focused window, a combination at a time ("ctrl+c", "escape"); "pause"
// waits 300 ms.
inline bool typeKeys(const QStringList& combinations)
{
    return run(QStringList{"keys"} + combinations) == 0;
}

// As `typeKeys`, with this process's main thread held up until the last key is typed, as a busy
// machine may hold it up.
inline bool typeKeysHoldingUpThisProcess(const QStringList& combinations)
{
    return run(QStringList{"keys"} + combinations, true) == 0;
}

// A real left click at (x, y) on the screen, from a pointer that stays where it clicked.
inline bool click(int x, int y)
{
    return run({"click", QString::number(x), QString::number(y)}) == 0;
}

// The whole screen as a PNG; false where the compositor gives none (mutter).
inline bool screenshot(const QString& file)
{
    return run({"screenshot", file}) == 0;
}

} // namespace WaylandSession
