#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class InputActivity;

// Reports the session's idle and resumed moments to an InputActivity through GNOME's
// org.gnome.Mutter.IdleMonitor on the session bus: an idle watch of the activity's idle
// timeout, and, only while idle, a one-shot user-active watch, so that input while active
// wakes nothing. Calls are asynchronous; without the service nothing is ever reported.
// Main thread only.
class MutterIdleMonitor final : public QObject {
    Q_OBJECT

public:
    // The activity must outlive this object.
    explicit MutterIdleMonitor(InputActivity& activity, QDBusConnection bus = QDBusConnection::sessionBus());
    ~MutterIdleMonitor() override;

private slots:
    void watchFired(uint id);

private:
    enum class Watch { idle, userActive };
    void addWatch(Watch watch);
    void removeWatch(std::optional<uint>& id);

    InputActivity& activity_;
    QDBusConnection bus_;
    bool subscribed_ = false;
    std::optional<uint> idleWatch_;
    std::optional<uint> userActiveWatch_;
    bool userActivePending_ = false;
};
