/*
 * Starts a private sway on a headless backend with software rendering, and finds its socket by
 * polling the runtime folder. The constructor returns only once that socket exists, so display()
 * and clientEnvironment() are usable from then on. The destructor stops the process before the
 * folder is removed.
 */
#include "HeadlessSway.h"

#include <QDeadlineTimer>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

HeadlessSway::HeadlessSway()
{
    const auto runtime = runtime_.path();
    std::ofstream(runtime / "config") << "xwayland disable\n";
    // Only the owner may enter, as Wayland expects of a runtime directory. This is also why the
    // root branch has to change the folder's owner.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

    // Starts empty rather than from the test's own environment, so the surrounding session's
    // display variables do not reach sway.
    auto environment = QProcessEnvironment();
    environment.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    environment.insert("WLR_RENDERER", "pixman");
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QString::fromStdString((runtime / "sway.log").string()));
    const QString config = QString::fromStdString((runtime / "config").string());
    if (getuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(runtime.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw std::runtime_error("The runtime folder cannot be handed to the user nobody.");
        }
        // setpriv replaces itself with sway, so process_ still controls the compositor directly.
        process_.start("setpriv", {"--reuid", QString::number(nobody->pw_uid), "--regid",
                                   QString::number(nobody->pw_gid), "--clear-groups", "sway", "-c", config});
    } else {
        process_.start("sway", {"-c", config});
    }
    if (!process_.waitForStarted(10000)) {
        throw std::runtime_error("sway does not start.");
    }
    const QDeadlineTimer deadline(20s);
    while (display_.empty() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            // The socket check skips the lock file, such as wayland-1.lock, that lies beside the
            // socket.
            if (entry.path().filename().string().starts_with("wayland-") && entry.is_socket()) {
                display_ = entry.path().string();
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    if (display_.empty()) {
        // After a throw the destructor does not run, but process_ is destroyed before runtime_ and
        // kills sway first.
        throw std::runtime_error("sway opens no Wayland socket.");
    }
}

HeadlessSway::~HeadlessSway()
{
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QProcessEnvironment HeadlessSway::clientEnvironment() const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WAYLAND_DISPLAY", QString::fromStdString(display_));
    // Keeps a client from falling back to the session's X server.
    environment.remove("DISPLAY");
    return environment;
}
