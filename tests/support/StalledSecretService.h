#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>
#include <sys/types.h>

// The keyring daemon of the test's private session (with-secret-service.sh), stopped
// while in scope: it keeps its bus name and takes every call, and answers none.
class StalledSecretService {
public:
    StalledSecretService()
        : pid_(QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets").value())
    {
        if (pid_ > 0) {
            ::kill(pid_t(pid_), SIGSTOP);
        }
    }
    ~StalledSecretService()
    {
        if (pid_ > 0) {
            ::kill(pid_t(pid_), SIGCONT);
        }
    }
    bool isStopped() const { return pid_ > 0; }

private:
    uint pid_;
};
