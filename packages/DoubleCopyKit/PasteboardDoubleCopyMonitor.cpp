#include "DoubleCopyKit/PasteboardDoubleCopyMonitor.h"

#include "DoubleCopyKit/PasteboardPayloadResolver.h"
#include "Support/DetachedTask.h"

#include <algorithm>
#include <chrono>

PasteboardDoubleCopyMonitor::PasteboardDoubleCopyMonitor(DoubleCopyConfiguration configuration, Ports ports,
                                                         bool capturesRawMutations, DiagnosticHandler onDiagnosticEvent,
                                                         TriggerHandler onTrigger)
    : configuration_(configuration)
    , ports_(std::move(ports))
    , sourceResolver_(std::make_shared<PasteboardCopySourceResolver>(ports_.applications))
    , capturesRawMutations_(capturesRawMutations)
    , onDiagnosticEvent_(std::move(onDiagnosticEvent))
    , onTrigger_(std::move(onTrigger))
    , detector_(ports_.pasteboard.changeCount(), configuration.doubleCopyThreshold())
    , rawDiagnosticChangeCount_(ports_.pasteboard.changeCount())
    , detectorDiagnosticChangeCount_(rawDiagnosticChangeCount_)
{
    ports_.keyboard.setFollowsKeyEvents(static_cast<bool>(onDiagnosticEvent_));
}

PasteboardDoubleCopyMonitor::~PasteboardDoubleCopyMonitor()
{
    stop();
    if (onDiagnosticEvent_) {
        ports_.keyboard.setFollowsKeyEvents(false);
    }
}

void PasteboardDoubleCopyMonitor::start()
{
    if (pollTimer_) {
        return;
    }
    const auto changeCount = ports_.pasteboard.changeCount();
    detector_ = DoubleCopyDetector(changeCount, configuration_.doubleCopyThreshold());
    rawDiagnosticChangeCount_ = changeCount;
    detectorDiagnosticChangeCount_ = changeCount;
    scheduleTimer();
    scheduleDiagnosticTimerIfNeeded();
}

void PasteboardDoubleCopyMonitor::stop()
{
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_.reset();
    }
    if (diagnosticTimer_) {
        diagnosticTimer_->stop();
        diagnosticTimer_.reset();
    }
}

void PasteboardDoubleCopyMonitor::updateConfiguration(DoubleCopyConfiguration configuration)
{
    if (configuration == configuration_) {
        return;
    }
    const bool intervalChanged = configuration.pollingInterval() != configuration_.pollingInterval();
    configuration_ = configuration;
    detector_.updateThreshold(configuration.doubleCopyThreshold());
    if (intervalChanged && pollTimer_) {
        pollTimer_->stop();
        pollTimer_.reset();
        scheduleTimer();
    }
}

void PasteboardDoubleCopyMonitor::scheduleTimer()
{
    pollTimer_ = ports_.makeTimer();
    pollTimer_->start(configuration_.pollingInterval(), [this] { pollTick(); });
}

void PasteboardDoubleCopyMonitor::scheduleDiagnosticTimerIfNeeded()
{
    if (!capturesRawMutations_ || !onDiagnosticEvent_ || diagnosticTimer_) {
        return;
    }
    diagnosticTimer_ = ports_.makeTimer();
    diagnosticTimer_->start(rawCaptureInterval, [this] { rawCaptureTick(); });
}

double PasteboardDoubleCopyMonitor::uptime() const
{
    return std::chrono::duration<double>(ports_.clock.now().sinceStart).count();
}

void PasteboardDoubleCopyMonitor::pollTick()
{
    const auto changeCount = ports_.pasteboard.changeCount();
    if (!detector_.requiresInspection(changeCount) || polling_) {
        return;
    }
    polling_ = true;
    // Runs at once up to its first read, so the keyboard is sampled inside this tick.
    QCoro::Task<> task = poll(this, lifetime_.watcher(), changeCount);
}

QCoro::Task<PasteboardDoubleCopyMonitor::Reading> PasteboardDoubleCopyMonitor::read(
    KeyboardState& keyboard, Pasteboard& pasteboard, std::shared_ptr<PasteboardCopySourceResolver> sourceResolver)
{
    Reading reading{.evidence = keyboard.capture()};
    try {
        reading.types = co_await pasteboard.types();
        reading.payload = co_await PasteboardPayloadResolver::resolve(pasteboard, reading.types);
        if (reading.payload) {
            reading.sourceApplication = co_await sourceResolver->resolve(pasteboard, reading.types);
        }
        if (std::find(reading.types.begin(), reading.types.end(), concealedType) != reading.types.end()) {
            const auto marker = co_await pasteboard.data(std::string(concealedType));
            reading.concealed = marker && *marker == concealedValue;
        }
    } catch (...) {
        // The adapters report no read failures; nothing else may escape the untracked poll.
    }
    co_return reading;
}

QCoro::Task<> PasteboardDoubleCopyMonitor::poll(PasteboardDoubleCopyMonitor* monitor, LifetimeGuard::Watcher watcher,
                                                std::int64_t changeCount)
{
    auto reading = co_await read(monitor->ports_.keyboard, monitor->ports_.pasteboard, monitor->sourceResolver_);
    if (!watcher.isAlive()) {
        co_return;
    }
    monitor->polling_ = false;
    if (monitor->ports_.pasteboard.changeCount() != changeCount) {
        // Changed while being read: the newest publication is inspected at the next tick.
        if (monitor->pollTimer_) {
            monitor->pollTimer_->requestTick();
        }
        co_return;
    }

    const auto uptime = monitor->uptime();
    const auto previousChangeCount = std::exchange(monitor->detectorDiagnosticChangeCount_, changeCount);
    const bool userInitiated = reading.evidence.indicatesCopyShortcut() && !reading.concealed;
    const auto detection = monitor->detector_.observe(changeCount, uptime, reading.payload, userInitiated);

    if (monitor->onDiagnosticEvent_) {
        const auto onDiagnosticEvent = monitor->onDiagnosticEvent_;
        onDiagnosticEvent(DoubleCopyDiagnosticEvent{DoubleCopyDetectorDiagnostic{
            .uptime = uptime,
            .previousChangeCount = previousChangeCount,
            .changeCount = changeCount,
            .detection = detection,
            .inputEvidence = reading.evidence,
            .snapshot = monitor->snapshot(reading)}});
        if (!watcher.isAlive()) {
            co_return;
        }
    }
    if (detection.isTrigger() && reading.payload) {
        const auto onTrigger = monitor->onTrigger_;
        onTrigger(DoubleCopyEvent{.payload = std::move(*reading.payload),
                                  .sourceApplication = std::move(reading.sourceApplication)});
    }
}

void PasteboardDoubleCopyMonitor::rawCaptureTick()
{
    if (!onDiagnosticEvent_ || capturing_) {
        return;
    }
    const auto changeCount = ports_.pasteboard.changeCount();
    if (changeCount == rawDiagnosticChangeCount_) {
        return;
    }
    const auto previousChangeCount = std::exchange(rawDiagnosticChangeCount_, changeCount);
    capturing_ = true;
    QCoro::Task<> task = captureRawMutation(this, lifetime_.watcher(), previousChangeCount, changeCount);
}

QCoro::Task<> PasteboardDoubleCopyMonitor::captureRawMutation(PasteboardDoubleCopyMonitor* monitor,
                                                              LifetimeGuard::Watcher watcher,
                                                              std::int64_t previousChangeCount, std::int64_t changeCount)
{
    const auto reading = co_await read(monitor->ports_.keyboard, monitor->ports_.pasteboard, monitor->sourceResolver_);
    if (!watcher.isAlive()) {
        co_return;
    }
    monitor->capturing_ = false;
    if (!monitor->onDiagnosticEvent_) {
        co_return;
    }
    const auto onDiagnosticEvent = monitor->onDiagnosticEvent_;
    onDiagnosticEvent(DoubleCopyDiagnosticEvent{PasteboardMutationDiagnostic{.uptime = monitor->uptime(),
                                                                             .previousChangeCount = previousChangeCount,
                                                                             .changeCount = changeCount,
                                                                             .inputEvidence = reading.evidence,
                                                                             .snapshot = monitor->snapshot(reading)}});
}

PasteboardDiagnosticSnapshot PasteboardDoubleCopyMonitor::snapshot(const Reading& reading) const
{
    return PasteboardDiagnosticSnapshot::capture(ports_.pasteboard.name(), reading.types, reading.payload,
                                                 reading.sourceApplication);
}
