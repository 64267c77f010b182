#pragma once

#include "TarrowKit/App/TarrowConfiguration.h"
#include "Wiring/OrvaneWiringOptions.h"

#include <memory>

class AppRuntime;
class LinuxTarrowPlatform;

// The one place the application meets the Linux desktop: from the platform bundle it makes the
// runtime's adapters (HTTP, keyring, browser, clipboard, keyboard, applications, window
// factories) on the bundle's one X connection, defaults and clock, and returns the shell's
// configuration around the runtime. The production start and the test harness both go through
// it. Call after the bundle's preferences store is installed, on the main thread. What it makes
// (the runtime, its windows' factories, the work put off until the panel's first frame) keeps
// references to the bundle: the bundle must outlive the configuration, as it does when
// `TarrowApp::main` owns both.
namespace OrvaneWiring {

TarrowConfiguration makeConfiguration(LinuxTarrowPlatform& platform, OrvaneWiringOptions options = {});
// The runtime alone, which `AppBootstrap::makeConfiguration` then wraps: for the test harness,
// which looks inside it.
std::shared_ptr<AppRuntime> makeRuntime(LinuxTarrowPlatform& platform, OrvaneWiringOptions options = {});

} // namespace OrvaneWiring
