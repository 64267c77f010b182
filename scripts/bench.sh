#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree of their own (build/bench) and runs them in turn:
# the in-process ones (the history store, preferences, prompts, the event stream, deltas, file and
# image preparation, the screen locator), then the timings on private X servers (the double copy,
# the road of one generation, the panel and the shell, the system-wide shortcuts, usage events and
# update checks, the result's Markdown, loading and skeleton views, pickers, the history, plug-ins,
# the settings and setup windows) and last the whole program as `main` starts it, and its quit.
# Arguments go to each in-process benchmark binary, for example
#   scripts/bench.sh --benchmark_filter=Load
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/bench"
benchmarks=(HistoryStoreBench UserDefaultsBench PromptBench SSEDecoderBench DeltaLatencyBench FilePreparationBench ImagePreprocessingBench ScreenLocatorBench)

if [ -x "$repo/scripts/install-deps.sh" ]; then
  "$repo/scripts/install-deps.sh" bench
fi

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_BUILD_TESTS=OFF \
  -DORVANE_BUILD_BENCH=ON
cmake --build "$build" --target "${benchmarks[@]}" DoubleCopyTimings GenerationRoadTimings PanelTimings HotkeyTimings AnalyticsTimings UpdateTimings MarkdownTimings LoadingIndicatorTimings SkeletonTimings SelectionPopoverTimings ShellTimings ExpandedViewTimings ChromeModeTimings CarouselTimings HistoryListTimings OrvaneAppTimings QuitTimings PluginSaveTimings PluginBarTimings SettingsWindowTimings BuiltInSettingsTimings OnboardingTimings -j2

for benchmark in "${benchmarks[@]}"; do
  "$build/bench/$benchmark" "$@"
done
"$build/bench/DoubleCopyTimings"
"$build/bench/GenerationRoadTimings"
"$build/bench/PanelTimings"
"$build/bench/HotkeyTimings"
"$build/bench/ShellTimings"
"$build/bench/ExpandedViewTimings"
"$build/bench/ChromeModeTimings"
"$build/bench/AnalyticsTimings"
"$build/bench/UpdateTimings"
"$build/bench/MarkdownTimings"
"$build/bench/LoadingIndicatorTimings"
"$build/bench/LoadingIndicatorTimings" --panel
"$build/bench/LoadingIndicatorTimings" --panel --compositor
"$build/bench/SkeletonTimings"
"$build/bench/SelectionPopoverTimings"
"$build/bench/CarouselTimings"
"$build/bench/HistoryListTimings"
"$build/bench/PluginSaveTimings"
"$build/bench/PluginBarTimings"
"$build/bench/SettingsWindowTimings"
"$build/bench/OnboardingTimings"
"$build/bench/OnboardingTimings" --compositor
"$build/bench/BuiltInSettingsTimings"
"$repo/tests/support/with-secret-service.sh" "$build/bench/OrvaneAppTimings"
"$build/bench/QuitTimings"
