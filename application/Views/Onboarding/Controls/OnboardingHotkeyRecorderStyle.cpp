#include "Views/Onboarding/Controls/OnboardingHotkeyRecorderStyle.h"

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Controls/OnboardingRecordingSymbol.h"
#include "Views/Onboarding/Controls/OnboardingShortcutKey.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette own = label->palette();
    own.setColor(QPalette::WindowText, color);
    label->setPalette(own);
}

} // namespace

OnboardingHotkeyRecorderStyle::OnboardingHotkeyRecorderStyle(TarrowFrameClock& frameClock) : frameClock_(frameClock) {}

OnboardingHotkeyRecorderStyle::~OnboardingHotkeyRecorderStyle() = default;

void OnboardingHotkeyRecorderStyle::build(TarrowShortcutRecorder& button)
{
    button.setCursor(Qt::PointingHandCursor);
    button.setMinimumHeight(buttonMinimumHeight);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    button.easeInteraction(frameClock_, OnboardingMotion::feedback);
    recording_.emplace(frameClock_, 0.0);
    recording_->setOnChange([&button](const double&) { button.update(); });

    keys_ = new QWidget(&button);
    keysLayout_ = new QHBoxLayout(keys_);
    keysLayout_->setContentsMargins(0, 0, 0, 0);
    keysLayout_->setSpacing(8);

    prompt_ = new QWidget(&button);
    auto* promptLayout = new QHBoxLayout(prompt_);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    promptLayout->setSpacing(9);
    // It pulses while recording, as long as the prompt shows.
    auto* promptSymbol = new OnboardingRecordingSymbol("keyboard.badge.ellipsis", 18, OnboardingPalette::primary,
                                                       QFont::Medium, frameClock_, prompt_);
    auto* promptText = new QLabel(QStringLiteral("Press a shortcut"), prompt_);
    promptText->setFont(OnboardingTypography::recorderPrompt.font());
    setTextColor(promptText, OnboardingPalette::primary);
    promptLayout->addWidget(promptSymbol);
    promptLayout->addWidget(promptText);

    hint_ = new QLabel(&button);
    hint_->setFont(OnboardingTypography::caption.font());
    setTextColor(hint_, OnboardingPalette::tertiary);

    auto* column = new QVBoxLayout(&button);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(13);
    column->addStretch(1);
    column->addWidget(keys_, 0, Qt::AlignHCenter);
    column->addWidget(prompt_, 0, Qt::AlignHCenter);
    column->addWidget(hint_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void OnboardingHotkeyRecorderStyle::present(TarrowShortcutRecorder&, const TarrowShortcutRecorderState& state)
{
    recording_->set(state.isRecording ? 1.0 : 0.0, OnboardingMotion::feedbackUnlessReduced());
    hint_->setText(state.isRecording ? QStringLiteral("Esc to cancel") : QStringLiteral("Click to change"));
    prompt_->setVisible(state.isRecording);
    keys_->setVisible(!state.isRecording);
    if (state.displaySymbols != shownKeys_) {
        shownKeys_ = state.displaySymbols;
        replaceKeyCaps(*keysLayout_, shownKeys_, [this](const std::string& key) {
            return new OnboardingShortcutKey(QString::fromStdString(key), keys_);
        });
    }
}

QSize OnboardingHotkeyRecorderStyle::sizeHint(const TarrowShortcutRecorder& button) const
{
    return button.layout()->totalSizeHint().expandedTo({0, buttonMinimumHeight});
}

void OnboardingHotkeyRecorderStyle::paint(QPainter& painter, const TarrowShortcutRecorder& button) const
{
    const double hover = button.hoverAmount();
    const double recording = recording_->presentedValue();
    const QPainterPath shape = tarrowRoundedRect(QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    const QColor idleFill = withOpacity(OnboardingPalette::primary, 0.045 + (0.07 - 0.045) * hover);
    painter.fillPath(shape, mixedColor(idleFill, withOpacity(OnboardingPalette::accent, 0.09), recording));
    const QColor idleBorder =
        mixedColor(OnboardingPalette::border, withOpacity(OnboardingPalette::primary, 0.15), hover);
    painter.setPen(QPen(mixedColor(idleBorder, withOpacity(OnboardingPalette::accent, 0.75), recording), 1));
    painter.drawPath(shape);
    if (button.focusAmount() > 0) {
        painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85 * button.focusAmount()), 1.5));
        painter.drawPath(tarrowRoundedRect(QRectF(button.rect()).adjusted(2, 2, -2, -2), 12));
    }
}

QString OnboardingHotkeyRecorderStyle::accessibleName(const TarrowShortcutRecorder&,
                                                      const TarrowShortcutRecorderState& state) const
{
    return QString::fromStdString(state.spokenName());
}

QString OnboardingHotkeyRecorderStyle::accessibleDescription() const
{
    return QStringLiteral("Click to record a different shortcut");
}

QString OnboardingHotkeyRecorderStyle::hint() const
{
    return hint_->text();
}
