#include "Views/Onboarding/Controls/OnboardingHotkeyRecorder.h"

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderState.h"
#include "Views/Components/DesktopShortcutText.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Onboarding/Controls/OnboardingHotkeyRecorderStyle.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"

#include <QVBoxLayout>

OnboardingHotkeyRecorder::OnboardingHotkeyRecorder(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent,
                                                   TarrowKeyDownMonitoring& monitoring)
    : QWidget(parent), style_(nullptr), button_(nullptr), status_(nullptr)
{
    OrvaneSymbolPaths::registerAll();
    auto style = std::make_unique<OnboardingHotkeyRecorderStyle>(frameClock);
    style_ = style.get();
    button_ = new TarrowShortcutRecorder(appState, std::move(style), this, monitoring);
    status_ = new OnboardingIconLabel("checkmark.circle.fill", {}, OnboardingPalette::secondary, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(button_);
    column->addWidget(status_);

    button_->setOnChange([this](const TarrowShortcutRecorderState& state) { render(state); });
    render(button_->state());
}

OnboardingHotkeyRecorder::~OnboardingHotkeyRecorder() = default;

TarrowHotkeyRecorder& OnboardingHotkeyRecorder::recorder()
{
    return button_->recorder();
}

QAbstractButton* OnboardingHotkeyRecorder::button() const
{
    return button_;
}

std::vector<std::string> OnboardingHotkeyRecorder::shownKeys() const
{
    return button_->state().isRecording ? std::vector<std::string>{} : style_->shownKeys();
}

QString OnboardingHotkeyRecorder::hint() const
{
    return style_->hint();
}

std::string OnboardingHotkeyRecorder::statusText(const TarrowShortcutRecorderState& state)
{
    switch (state.binding) {
    case GlobalHotkeyBinding::Kind::grabbed: break;
    case GlobalHotkeyBinding::Kind::grabbedForXWindows: return DesktopShortcutText::bindInstead("open Orvane from");
    case GlobalHotkeyBinding::Kind::desktop: return DesktopShortcutText::setByDesktop(state.desktopCanConfigure);
    }
    return "Works from any app";
}

void OnboardingHotkeyRecorder::render(const TarrowShortcutRecorderState& state)
{
    if (state.registrationFailure) {
        const QString message = QString::fromStdString(state.registrationFailure->message());
        status_->set("exclamationmark.triangle.fill", message, OrvaneSystemColors::warning().dark);
        status_->setAccessibleName(QStringLiteral("Shortcut unavailable. ") + message);
    } else {
        const QString text = QString::fromStdString(statusText(state));
        status_->set(state.binding == GlobalHotkeyBinding::Kind::grabbedForXWindows ? "info.circle"
                                                                                    : "checkmark.circle.fill",
                     text, OnboardingPalette::secondary);
        status_->setAccessibleName(text);
    }
}
