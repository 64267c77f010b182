#pragma once

#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>

// The orvane program (ORVANE_PROGRAM) run as a process, as a second start or a start that cannot
// run would be.
struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    std::string standardOutput;
    std::string standardError;
};

// A start with `runtime` as its runtime folder and a home inside it, without a display or a
// launch self-check.
inline QProcessEnvironment orvaneEnvironment(const TemporaryFolder& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString((runtime / "home").string());
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.remove("DISPLAY");
    environment.remove("OPENTARROW_SMOKE_TEST");
    environment.remove("OPENTARROW_UI_SMOKE_TEST");
    return environment;
}

// A home where setup is done (no setup window), and the runtime folder the channel lives in.
inline QProcessEnvironment instanceEnvironment(const TemporaryFolder& folder, const std::string& display)
{
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home / ".config" / "org.orvane.Orvane");
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(home / ".config" / "org.orvane.Orvane" / "defaults.json")
        << R"({"orvane.onboarding.completed": true})";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString homePath = QString::fromStdString(home.string());
    environment.insert("HOME", homePath);
    environment.insert("XDG_CONFIG_HOME", homePath + "/.config");
    environment.insert("XDG_DATA_HOME", homePath + "/.local/share");
    environment.insert("XDG_CACHE_HOME", homePath + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.remove("OPENTARROW_SMOKE_TEST");
    environment.remove("OPENTARROW_UI_SMOKE_TEST");
    return environment;
}

// Runs orvane and serves this process's event loop meanwhile (a listening channel answers there).
inline ProgramRun runOrvane(const QStringList& arguments, const QProcessEnvironment& environment,
                            const QString& workingFolder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(ORVANE_PROGRAM, arguments);
    QDeadlineTimer deadline(30000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}
