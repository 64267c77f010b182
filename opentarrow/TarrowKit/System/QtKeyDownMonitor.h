#pragma once

#include "TarrowKit/System/TarrowKeyDownMonitoring.h"

#include <QObject>

#include <map>

// Key-down monitoring over the application's own key events: an event filter on the application
// while any monitor is added. A consumed press is also claimed in its shortcut-override round,
// so no shortcut of ours fires for it. There is no keyboard grab: a combination another
// program, or a global shortcut, takes never arrives. Main thread only.
class QtKeyDownMonitor final : public QObject, public TarrowKeyDownMonitoring {
public:
    QtKeyDownMonitor() = default;
    ~QtKeyDownMonitor() override;

    std::optional<Token> addKeyDownMonitor(Handler handler) override;
    void removeMonitor(Token token) override;

    // Whether a press of `key` (a Qt::Key) is a modifier alone.
    static bool isModifierKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the press to the newest monitor first; true when one consumed it.
    bool dispatch(const std::optional<TarrowKeyDown>& keyDown);

    std::map<Token, Handler> handlers_;
    Token nextToken_ = 1;
    bool filtering_ = false;
};
