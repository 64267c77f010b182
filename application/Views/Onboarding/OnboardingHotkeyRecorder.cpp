#include "Views/Onboarding/OnboardingHotkeyRecorder.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Onboarding/OnboardingIconLabel.h"
#include "Views/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingPalette.h"
#include "Views/Onboarding/OnboardingRecordingSymbol.h"
#include "Views/Onboarding/OnboardingShortcutKey.h"
#include "Views/Onboarding/OnboardingTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class OnboardingHotkeyRecorder::Button final : public QAbstractButton {
public:
    Button(TarrowFrameClock& frameClock, QWidget* parent)
        : QAbstractButton(parent), hover_(frameClock, 0.0), recording_(frameClock, 0.0), keys_(new QWidget(this)),
          keysLayout_(new QHBoxLayout(keys_)), prompt_(new QWidget(this)), hint_(new QLabel(this))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(buttonMinimumHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        setAccessibleDescription(QStringLiteral("Click to record a different shortcut"));
        hover_.setOnChange([this](const double&) { update(); });
        recording_.setOnChange([this](const double&) { update(); });

        keysLayout_->setContentsMargins(0, 0, 0, 0);
        keysLayout_->setSpacing(8);

        auto* promptLayout = new QHBoxLayout(prompt_);
        promptLayout->setContentsMargins(0, 0, 0, 0);
        promptLayout->setSpacing(9);
        // It pulses while recording, as long as the prompt shows.
        auto* promptSymbol = new OnboardingRecordingSymbol("keyboard.badge.ellipsis", 18, OnboardingPalette::primary,
                                                           QFont::Medium, frameClock, prompt_);
        auto* promptText = new QLabel(QStringLiteral("Press a shortcut"), prompt_);
        promptText->setFont(OnboardingTypography::recorderPrompt.font());
        setTextColor(promptText, OnboardingPalette::primary);
        promptLayout->addWidget(promptSymbol);
        promptLayout->addWidget(promptText);

        hint_->setFont(OnboardingTypography::caption.font());
        setTextColor(hint_, OnboardingPalette::tertiary);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(13);
        column->addStretch(1);
        column->addWidget(keys_, 0, Qt::AlignHCenter);
        column->addWidget(prompt_, 0, Qt::AlignHCenter);
        column->addWidget(hint_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    static void setTextColor(QLabel* label, const QColor& color)
    {
        QPalette own = label->palette();
        own.setColor(QPalette::WindowText, color);
        label->setPalette(own);
    }

    void present(bool recording, const std::vector<std::string>& keys)
    {
        recording_.set(recording ? 1.0 : 0.0, OnboardingMotion::feedbackUnlessReduced());
        hint_->setText(recording ? QStringLiteral("Esc to cancel") : QStringLiteral("Click to change"));
        prompt_->setVisible(recording);
        keys_->setVisible(!recording);
        if (keys != shownKeys_) {
            shownKeys_ = keys;
            while (QLayoutItem* item = keysLayout_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const std::string& key : keys) {
                keysLayout_->addWidget(new OnboardingShortcutKey(QString::fromStdString(key), keys_));
            }
        }
        setAccessibleName(accessibleLabel(recording, keys));
    }

    const std::vector<std::string>& shownKeys() const { return shownKeys_; }
    QString hint() const { return hint_->text(); }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        hover_.set(1, OnboardingMotion::feedbackUnlessReduced());
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        hover_.set(0, OnboardingMotion::feedbackUnlessReduced());
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double hover = hover_.presentedValue();
        const double recording = recording_.presentedValue();
        const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
        const QColor idleFill = withOpacity(OnboardingPalette::primary, 0.045 + (0.07 - 0.045) * hover);
        painter.fillPath(shape, mixedColor(idleFill, withOpacity(OnboardingPalette::accent, 0.09), recording));
        const QColor idleBorder = mixedColor(OnboardingPalette::border, withOpacity(OnboardingPalette::primary, 0.15), hover);
        painter.setPen(QPen(mixedColor(idleBorder, withOpacity(OnboardingPalette::accent, 0.75), recording), 1));
        painter.drawPath(shape);
        if (hasFocus()) {
            painter.setPen(QPen(withOpacity(OnboardingPalette::primary, 0.85), 1.5));
            painter.drawPath(tarrowRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12));
        }
    }

private:
    TarrowAnimatedValue<double> hover_;
    TarrowAnimatedValue<double> recording_;
    QWidget* keys_;
    QHBoxLayout* keysLayout_;
    QWidget* prompt_;
    QLabel* hint_;
    std::vector<std::string> shownKeys_;
};

OnboardingHotkeyRecorder::OnboardingHotkeyRecorder(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent,
                                                   TarrowKeyDownMonitoring& monitoring)
    : QWidget(parent)
    , appState_(appState)
    , recorder_(appState, monitoring)
    , button_(nullptr)
    , status_(nullptr)
    , renderer_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    button_ = new Button(frameClock, this);
    status_ = new OnboardingIconLabel("checkmark.circle.fill", {}, OnboardingPalette::secondary, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(button_);
    column->addWidget(status_);

    connect(button_, &QAbstractButton::clicked, this, [this] { recorder_.toggle(); });
    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(recorder_.isRecording.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyRegistrationFailures.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyPublisher().sink(schedule));
    renderer_.renderNow();
}

OnboardingHotkeyRecorder::~OnboardingHotkeyRecorder() = default;

QAbstractButton* OnboardingHotkeyRecorder::button() const
{
    return button_;
}

std::vector<std::string> OnboardingHotkeyRecorder::shownKeys() const
{
    return recorder_.isRecording() ? std::vector<std::string>{} : button_->shownKeys();
}

QString OnboardingHotkeyRecorder::hint() const
{
    return button_->hint();
}

QString OnboardingHotkeyRecorder::accessibleLabel(bool isRecording, const std::vector<std::string>& displaySymbols)
{
    if (isRecording) {
        return QStringLiteral("Recording global shortcut");
    }
    QStringList symbols;
    for (const std::string& symbol : displaySymbols) {
        symbols << QString::fromStdString(symbol);
    }
    return QStringLiteral("Global shortcut, ") + symbols.join(QLatin1Char(' '));
}

void OnboardingHotkeyRecorder::hideEvent(QHideEvent* event)
{
    // No recording outlives the step or the window.
    recorder_.stop();
    QWidget::hideEvent(event);
}

void OnboardingHotkeyRecorder::render()
{
    button_->present(recorder_.isRecording(), appState_.hotkey().displaySymbols());
    if (const auto failure = appState_.globalHotkeyRegistrationFailure()) {
        const QString message = QString::fromStdString(failure->message());
        status_->set("exclamationmark.triangle.fill", message, OrvaneSystemColors::warning().dark);
        status_->setAccessibleName(QStringLiteral("Shortcut unavailable. ") + message);
    } else {
        status_->set("checkmark.circle.fill", QStringLiteral("Works from any app"), OnboardingPalette::secondary);
        status_->setAccessibleName(QStringLiteral("Works from any app"));
    }
}
