#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* recordingSymbol = "keyboard.badge.ellipsis";
constexpr double recordingSymbolSize = 16;

} // namespace

SettingsHotkeyRecorder::SettingsHotkeyRecorder(AppState& appState, QWidget* parent, TarrowKeyDownMonitoring& monitoring)
    : QWidget(parent)
    , appState_(appState)
    , recorder_(appState, monitoring)
    , subtitle_(new QLabel)
    , button_(new QPushButton)
    , message_(new SettingsSymbolLabel("exclamationmark.triangle.fill", ""))
    , renderer_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Show Orvane"));
    title->setTextFormat(Qt::PlainText);
    labels->addWidget(title);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(SettingsTextStyle::subheadline());
    TarrowWindowTheme::setTextRole(subtitle_, TarrowTextRole::secondary);
    labels->addWidget(subtitle_);
    row->addLayout(labels, 1);
    button_->setMinimumWidth(buttonMinimumWidth);
    button_->setAutoDefault(false);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    message_->setFont(SettingsTextStyle::subheadline());
    message_->setRole(TarrowTextRole::warning);
    message_->hide();
    column->addWidget(message_);

    connect(button_, &QPushButton::clicked, this, [this] { recorder_.toggle(); });
    const auto schedule = [this](const auto&) { renderer_.schedule(); };
    subscriptions_.push_back(recorder_.isRecording.observe(schedule));
    subscriptions_.push_back(recorder_.feedbackMessage.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyRegistrationFailures.observe(schedule));
    subscriptions_.push_back(appState_.hotkeyPublisher().sink(schedule));
    renderer_.renderNow();
}

SettingsHotkeyRecorder::~SettingsHotkeyRecorder() = default;

std::string SettingsHotkeyRecorder::subtitle(bool isRecording)
{
    return isRecording ? "Press a new shortcut, or Esc to cancel." : "Available from any app.";
}

std::string SettingsHotkeyRecorder::buttonText(bool isRecording, const TarrowHotkey& hotkey)
{
    return isRecording ? "Recording…" : hotkey.display();
}

std::optional<std::string> SettingsHotkeyRecorder::message(const std::optional<std::string>& feedbackMessage,
                                                           const std::optional<HotkeyRegistrationFailure>& failure)
{
    if (feedbackMessage) {
        return feedbackMessage;
    }
    if (failure) {
        return failure->message();
    }
    return std::nullopt;
}

void SettingsHotkeyRecorder::hideEvent(QHideEvent* event)
{
    // No recording outlives the page or the window.
    recorder_.stop();
    QWidget::hideEvent(event);
}

void SettingsHotkeyRecorder::changeEvent(QEvent* event)
{
    // The recording symbol is a pixmap drawn in the button's text colour: a new theme redraws it.
    if (event->type() == QEvent::PaletteChange) {
        renderer_.schedule();
    }
    QWidget::changeEvent(event);
}

void SettingsHotkeyRecorder::render()
{
    const bool recording = recorder_.isRecording();
    subtitle_->setText(QString::fromStdString(subtitle(recording)));

    button_->setText(QString::fromStdString(buttonText(recording, appState_.hotkey())));
    QFont buttonFont = SettingsTextStyle::body();
    buttonFont.setWeight(recording ? QFont::Normal : QFont::DemiBold);
    button_->setFont(buttonFont);
    if (recording) {
        const double ratio = devicePixelRatioF();
        button_->setIcon(QIcon(TarrowSymbolImage::image(recordingSymbol, recordingSymbolSize,
                                                        palette().color(QPalette::ButtonText), 1.5, ratio)));
        button_->setIconSize(QSize(static_cast<int>(recordingSymbolSize), static_cast<int>(recordingSymbolSize)));
    } else {
        button_->setIcon(QIcon());
    }

    const auto shown = message(recorder_.feedbackMessage(), appState_.globalHotkeyRegistrationFailure());
    if (shown) {
        message_->setContent("exclamationmark.triangle.fill", *shown);
    }
    message_->setVisible(shown.has_value());
}
