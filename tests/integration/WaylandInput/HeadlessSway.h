#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <memory>
#include <string>

// A headless sway with no input devices, on a socket of its own in a temporary runtime
// folder. sway refuses to run as root: as root it runs as the user nobody.
class HeadlessSway {
public:
    HeadlessSway()
    {
        runtime_.setAutoRemove(true);
        QFile config(runtime_.filePath("config"));
        config.open(QIODevice::WriteOnly);
        config.write("output HEADLESS-1 resolution 1280x800\n");
        config.close();
        QStringList command{"sway", "-c", config.fileName()};
        if (geteuid() == 0) {
            if (::chown(QFile::encodeName(runtime_.path()).constData(), 65534, 65534) != 0) {
                return;
            }
            command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"} + command;
        }
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("WLR_BACKENDS", "headless");
        environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        environment.insert("WAYLAND_DISPLAY", "wayland-orvane");
        environment.remove("DISPLAY");
        environment.remove("SWAYSOCK");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        // sway names its socket wayland-N; the tests find it by waiting for the first one.
        process_.start(command.takeFirst(), command);
        for (int attempt = 0; attempt < 100 && socket_.isEmpty(); ++attempt) {
            QThread::msleep(50);
            const auto sockets = QDir(runtime_.path()).entryList({"wayland-*"}, QDir::System);
            for (const auto& name : sockets) {
                if (!name.endsWith(".lock")) {
                    socket_ = runtime_.filePath(name);
                }
            }
        }
    }

    ~HeadlessSway()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // The socket's absolute path; empty when sway did not start.
    QString socket() const { return socket_; }

    // Types `keys` (wtype's arguments) on a virtual keyboard of the seat.
    bool type(const QStringList& keys) const
    {
        QProcess wtype;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("WAYLAND_DISPLAY", socket_);
        wtype.setProcessEnvironment(environment);
        wtype.start("wtype", keys);
        return wtype.waitForFinished(5000) && wtype.exitCode() == 0;
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
    QString socket_;
};
