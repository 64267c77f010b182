// What choosing the panel's screen costs with real RandR queries: one screen(matching:) and
// one connectedDisplays() on a private X server (Xvfb's one output, given an EDID), Qt's own
// screens on the xcb platform. Needs Xvfb.
#include "EdidFixture.h"
#include "TarrowKit/System/TarrowScreenLocator.h"
#include "XvfbServer.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <xcb/randr.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Members are built in the order declared, so the connection must stay above the identities, which
// take it.
struct Desktop {
    QtTarrowScreens screens;
    XcbConnection x;
    XRandrDisplayIdentities identities{x};
    // Filled in by main once the EDID is in place; ScreenMatching reads it.
    std::string uuid;
};

// Benchmark functions receive only their state, so main hands them the desktop through this
// pointer. It owns nothing and must be set before the benchmarks run.
Desktop* desktop = nullptr;

void ScreenMatching(benchmark::State& state)
{
    // Made before the loop, so only the lookup is timed.
    const TarrowDisplayPreference preference = TarrowDisplayPreference::specific(desktop->uuid);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarrowScreenLocator::screen(preference, desktop->screens, desktop->identities));
    }
}
BENCHMARK(ScreenMatching)->Unit(benchmark::kMicrosecond);

void ConnectedDisplays(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarrowScreenLocator::connectedDisplays(desktop->screens, desktop->identities));
    }
}
BENCHMARK(ConnectedDisplays)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    XvfbServer server;
    // Both variables must be set before the application object, which picks its platform and
    // connects to the display as it is constructed.
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    // Declared after the server and the application, so it is destroyed before both, on the early
    // returns too.
    auto owned = std::make_unique<Desktop>();
    desktop = owned.get();
    const std::vector<TarrowScreen> screens = desktop->screens.screens();
    // Goes from Qt's first screen to a display ID and then to the RandR output; a step without a
    // result leaves the next one empty, so the single check of `output` covers them all.
    const std::optional<std::uint32_t> display =
        screens.empty() ? std::nullopt : desktop->identities.displayID(screens.front());
    const std::optional<std::uint32_t> output = display ? desktop->identities.output(*display) : std::nullopt;
    if (!output) {
        std::fprintf(stderr, "ScreenLocatorBench: the X server's screen has no RandR output\n");
        return 1;
    }
    const QByteArray edid = edidFixture();
    // Format 8 makes the length a count of bytes. The request is unchecked, so a refusal by the
    // server is not reported here and can only be noticed through the uuid read next.
    xcb_randr_change_output_property(desktop->x.get(), *output, desktop->x.atom("EDID"), XCB_ATOM_INTEGER, 8,
                                     XCB_PROP_MODE_REPLACE, static_cast<std::uint32_t>(edid.size()), edid.constData());
    // A missing uuid becomes an empty string, so one test tells whether the benchmarks have a
    // screen to look for.
    desktop->uuid = desktop->identities.uuid(*display).value_or(std::string());
    if (desktop->uuid.empty()) {
        std::fprintf(stderr, "ScreenLocatorBench: the EDID did not reach the output\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
