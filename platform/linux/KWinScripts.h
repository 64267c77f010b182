#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Scripts run once in KWin, through its scripting service on the session bus (org.kde.KWin,
// /Scripting): what an X window cannot ask of KWin on Wayland, such as activating a native
// window. Nothing waits on KWin: the calls go out asynchronously. Main thread only.
namespace KWinScripts {

// Runs `source` once; `done` hears, from the event loop, whether KWin took it (false where no
// KWin answers on the session bus). `context` ends the wait for the answer when it goes.
void runOnce(const QString& source, QObject* context, std::function<void(bool ran)> done);

} // namespace KWinScripts
