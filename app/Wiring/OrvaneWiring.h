#pragma once

#include "TarrowKit/App/TarrowConfiguration.h"
#include "Wiring/OrvaneWiringOptions.h"

#include <memory>

class AppRuntime;
class LinuxTarrowPlatform;

// Where the application meets the Linux desktop: the shell runs over `LinuxTarrowPlatform`, which
// makes every Linux adapter; the wiring has the bundle make the runtime's adapters, fills the
// runtime's environment with them (and the window factories) and hands it to `AppBootstrap`,
// which returns the shell's configuration around the runtime. The production start and the test
// harness both go through it. Call after the bundle's preferences store is installed, on the main
// thread. What it makes (the runtime, its windows' factories, the work put off until the panel's
// first frame) keeps references to the bundle: the bundle must outlive the configuration, as it
// does when `TarrowApp::main` owns both.
namespace OrvaneWiring {

// The program's run once its arguments are settled: the shell over a new `LinuxTarrowPlatform`
// with the configuration made on it. Returns when the application quits; throws
// XcbConnection::Error when the X display cannot be reached.
int main(int argc, char* argv[], OrvaneWiringOptions options = {});

TarrowConfiguration makeConfiguration(LinuxTarrowPlatform& platform, OrvaneWiringOptions options = {});
// The runtime alone, which `AppBootstrap::makeConfiguration` then wraps: for the test harness,
// which looks inside it.
std::shared_ptr<AppRuntime> makeRuntime(LinuxTarrowPlatform& platform, OrvaneWiringOptions options = {});

} // namespace OrvaneWiring
