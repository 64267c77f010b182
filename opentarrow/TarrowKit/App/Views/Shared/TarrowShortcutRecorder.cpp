#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"

#include "TarrowKit/App/AppState.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

TarrowShortcutRecorder::TarrowShortcutRecorder(AppState& appState, std::unique_ptr<TarrowShortcutRecorderStyle> style,
                                               QWidget* parent, TarrowKeyDownMonitoring& monitoring)
    : TarrowEnvironmentButton(parent), appState_(appState), recorder_(appState, monitoring), style_(std::move(style))
{
    setAction([this] { recorder_.toggle(); });
    style_->build(*this);
    setAccessibleDescription(style_->accessibleDescription());
    const auto schedule = [this](const auto&) { scheduleRefresh(); };
    subscriptions_.push_back(recorder_.isRecording.observe(schedule));
    subscriptions_.push_back(recorder_.feedbackMessage.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyRegistrationFailures.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyPublisher().sink(schedule));
    subscriptions_.push_back(appState_.hotkeyBinding.observe(schedule));
    refresh();
}

TarrowShortcutRecorder::~TarrowShortcutRecorder()
{
    subscriptions_.clear();
}

void TarrowShortcutRecorder::setOnChange(std::function<void(const TarrowShortcutRecorderState&)> onChange)
{
    onChange_ = std::move(onChange);
}

void TarrowShortcutRecorder::scheduleRefresh()
{
    if (!refreshPending_) {
        refreshPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }
}

void TarrowShortcutRecorder::refresh()
{
    refreshPending_ = false;
    const std::optional<std::string> trigger = appState_.desktopHotkeyTrigger();
    const std::string desktopKeys = !trigger           ? std::string()
                                    : trigger->empty() ? std::string(TarrowShortcutRecorderState::notSetText)
                                                       : *trigger;
    state_ = {.isRecording = recorder_.isRecording(),
              .displaySymbols = trigger ? std::vector{desktopKeys} : appState_.hotkey().displaySymbols(),
              .display = trigger ? desktopKeys : appState_.hotkey().display(),
              .feedbackMessage = recorder_.feedbackMessage(),
              .registrationFailure = appState_.globalHotkeyRegistrationFailure(),
              .binding = appState_.hotkeyBinding().kind,
              .desktopCanConfigure = appState_.hotkeyBinding().desktopCanConfigure};
    style_->present(*this, state_);
    const QString name = style_->accessibleName(*this, state_);
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
    if (const QString value = style_->accessibleValue(state_); value != accessibleValue_) {
        accessibleValue_ = value;
        notifyAccessibleValueChanged();
    }
    updateGeometry();
    update();
    if (onChange_) {
        onChange_(state_);
    }
}

QSize TarrowShortcutRecorder::sizeHint() const
{
    return style_->sizeHint(*this);
}

void TarrowShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    // Return goes on to the window, where it presses the default button (the setup's Continue).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    TarrowEnvironmentButton::keyPressEvent(event);
}

void TarrowShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    style_->paint(painter, *this);
    if (const std::optional<QPainterPath> outline = style_->focusOutline(*this)) {
        paintFocusOutline(painter, *outline);
    }
}

void TarrowShortcutRecorder::resizeEvent(QResizeEvent* event)
{
    style_->layOut(*this);
    TarrowEnvironmentButton::resizeEvent(event);
}

void TarrowShortcutRecorder::hideEvent(QHideEvent* event)
{
    // Leaving the page, the step or the window ends a recording; a minimised window does not.
    if (!event->spontaneous()) {
        recorder_.stop();
    }
    TarrowEnvironmentButton::hideEvent(event);
}
