#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Scripts run once in KWin, through its scripting service on the session bus (org.kde.KWin,
// /Scripting): what an X window cannot ask of KWin on Wayland, such as activating a native
// window. Nothing waits on KWin: the calls go out asynchronously. Main thread only.
namespace KWinScripts {

// How long KWin may take to answer each call of a run before the run counts as failed.
constexpr int callTimeoutMilliseconds = 2000;

// Whether KWin's scripting service is on the session bus. Asks the bus and waits for its
// answer, at most the call timeout.
bool isServiceRunning();

// Runs `source` once; `done` hears, from the event loop, whether KWin took it (false where no
// KWin answers on the session bus, or answers too late). `context` ends the wait for the answer
// when it goes. One run waits at a time: a later one replaces it, and the earlier one's script
// file goes at once and its `done` is never called.
void runOnce(const QString& source, QObject* context, std::function<void(bool ran)> done);

} // namespace KWinScripts
