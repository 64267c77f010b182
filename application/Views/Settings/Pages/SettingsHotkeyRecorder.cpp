/*
 * Lays out the shortcut row and keeps its texts in step with the recorder button. The button
 * reports its state to render(), which takes the prompt from subtitle() and the notice from
 * message(). Both are static and work from the values passed in, so the choice of text needs no
 * widget.
 */
#include "Views/Settings/Pages/SettingsHotkeyRecorder.h"

#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderState.h"
#include "Views/Components/DesktopShortcutText.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/Pages/SettingsHotkeyRecorderStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsHotkeyRecorder::SettingsHotkeyRecorder(AppState& appState, QWidget* parent, TarrowKeyDownMonitoring& monitoring)
    : QWidget(parent), subtitle_(new QLabel), button_(nullptr),
      message_(new SettingsSymbolLabel("exclamationmark.triangle.fill", ""))
{
    OrvaneSymbolPaths::registerAll();
    // Created here and not in the initializer list, so that the symbol paths are registered before
    // the button exists.
    button_ =
        new TarrowShortcutRecorder(appState, std::make_unique<SettingsHotkeyRecorderStyle>(), nullptr, monitoring);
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
    // Plain text keeps characters such as < literal instead of letting Qt detect rich text.
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(SettingsTextStyle::subheadline());
    TarrowWindowTheme::setTextRole(subtitle_, TarrowTextRole::secondary);
    labels->addWidget(subtitle_);
    row->addLayout(labels, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // Nesting the row gives its labels and button this widget as their parent, and so their owner;
    // until here the row's layout belongs to no widget.
    column->addLayout(row);

    message_->setFont(SettingsTextStyle::subheadline());
    message_->setRole(TarrowTextRole::warning);
    message_->hide();
    column->addWidget(message_);

    button_->setOnChange([this](const TarrowShortcutRecorderState& state) { render(state); });
    // Fills in the texts for the state the button already has, without waiting for a first change.
    render(button_->state());
}

SettingsHotkeyRecorder::~SettingsHotkeyRecorder() = default;

TarrowHotkeyRecorder& SettingsHotkeyRecorder::recorder()
{
    return button_->recorder();
}

QAbstractButton* SettingsHotkeyRecorder::button() const
{
    return button_;
}

std::string SettingsHotkeyRecorder::subtitle(bool isRecording)
{
    return isRecording ? "Press a new shortcut, or Esc to cancel." : "Available from any app.";
}

std::string SettingsHotkeyRecorder::subtitle(const TarrowShortcutRecorderState& state)
{
    using Kind = GlobalHotkeyBinding::Kind;
    // Tested before isRecording, so a shortcut bound by the desktop keeps its own prompt in either
    // case.
    if (state.binding == Kind::desktop) {
        return DesktopShortcutText::setByDesktop(state.desktopCanConfigure);
    }
    // During a recording this case is passed over, and the prompt to press keys or Esc shows
    // instead.
    if (state.binding == Kind::grabbedForXWindows && !state.isRecording) {
        return DesktopShortcutText::bindInstead("use it in");
    }
    return subtitle(state.isRecording);
}

std::optional<std::string> SettingsHotkeyRecorder::message(const std::optional<std::string>& feedbackMessage,
                                                           const std::optional<HotkeyRegistrationFailure>& failure)
{
    // Presence decides, not content: even an empty feedback text takes precedence over a
    // registration failure.
    if (feedbackMessage) {
        return feedbackMessage;
    }
    if (failure) {
        return failure->message();
    }
    return std::nullopt;
}

void SettingsHotkeyRecorder::changeEvent(QEvent* event)
{
    // The recording symbol is a pixmap drawn in the button's text colour: a new theme redraws it.
    if (event->type() == QEvent::PaletteChange) {
        button_->refresh();
    }
    QWidget::changeEvent(event);
}

void SettingsHotkeyRecorder::render(const TarrowShortcutRecorderState& state)
{
    subtitle_->setText(QString::fromStdString(subtitle(state)));

    const auto shown = message(state.feedbackMessage, state.registrationFailure);
    // Without a message the label keeps its last text, but the line after this block hides it.
    if (shown) {
        message_->setContent("exclamationmark.triangle.fill", *shown);
    }
    message_->setVisible(shown.has_value());
}
