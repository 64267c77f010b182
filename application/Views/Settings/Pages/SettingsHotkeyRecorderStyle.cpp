/*
 * Draws the recorder button as an ordinary push button of the current QStyle. present() writes the
 * text, font and icon to the button; sizeHint() and paint() read them back through option(), so
 * the button is measured and drawn from the same data.
 */
#include "Views/Settings/Pages/SettingsHotkeyRecorderStyle.h"

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr const char* recordingSymbol = "keyboard.badge.ellipsis";
constexpr double recordingSymbolSize = 16;

} // namespace

void SettingsHotkeyRecorderStyle::build(TarrowShortcutRecorder& button)
{
    button.setAttribute(Qt::WA_TranslucentBackground, false);
    // The width may grow beyond the size hint but not shrink below it; the height stays at the
    // hint.
    button.setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void SettingsHotkeyRecorderStyle::present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state)
{
    button.setText(state.isRecording ? QStringLiteral("Recording…") : QString::fromStdString(state.display));
    QFont font = SettingsTextStyle::body();
    font.setWeight(state.isRecording ? QFont::Normal : QFont::DemiBold);
    button.setFont(font);
    if (state.isRecording) {
        // The pixmap is fixed to the text colour and pixel ratio of this moment, so a change of
        // either shows only after another present().
        button.setIcon(QIcon(TarrowSymbolImage::image(recordingSymbol, recordingSymbolSize,
                                                      button.palette().color(QPalette::ButtonText), 1.5,
                                                      button.devicePixelRatioF())));
        button.setIconSize(QSize(static_cast<int>(recordingSymbolSize), static_cast<int>(recordingSymbolSize)));
    } else {
        // Removes the symbol left by a recording, so sizeHint() reserves no room for it.
        button.setIcon(QIcon());
    }
}

QStyleOptionButton SettingsHotkeyRecorderStyle::option(const TarrowShortcutRecorder& button) const
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.features = QStyleOptionButton::None;
    // initFrom() sets neither Sunken nor Raised, so one of them is chosen here.
    option.state |= button.isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    // This can only add MouseOver; it does not clear one that initFrom() has set.
    if (button.isHovering()) {
        option.state |= QStyle::State_MouseOver;
    }
    // The kit draws the keyboard-focus outline.
    option.state &= ~QStyle::State_HasFocus;
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

QSize SettingsHotkeyRecorderStyle::sizeHint(const TarrowShortcutRecorder& button) const
{
    const QStyleOptionButton shown = option(button);
    QSize content = button.fontMetrics().size(Qt::TextShowMnemonic, shown.text);
    if (!shown.icon.isNull()) {
        // Text 70 wide and 14 high beside the 16 by 16 icon gives content of 90 by 16: 70 + 16 +
        // 4, and the taller of the two heights.
        content.rwidth() += shown.iconSize.width() + 4;
        content.setHeight(std::max(content.height(), shown.iconSize.height()));
    }
    const QSize size = button.style()->sizeFromContents(QStyle::CT_PushButton, &shown, content, &button);
    // The minimum applies after the style has added its frame and margins: 96 by 30 becomes 118 by
    // 30, while 140 by 30 stays.
    return {std::max(size.width(), buttonMinimumWidth), size.height()};
}

void SettingsHotkeyRecorderStyle::paint(QPainter& painter, const TarrowShortcutRecorder& button) const
{
    const QStyleOptionButton shown = option(button);
    button.style()->drawControl(QStyle::CE_PushButton, &shown, &painter, &button);
}

std::optional<QPainterPath> SettingsHotkeyRecorderStyle::focusOutline(const TarrowShortcutRecorder& button) const
{
    // Inset by 1 on each side: a button of 118 by 30 gets an outline of 116 by 28.
    return tarrowRoundedRect(QRectF(button.rect()).adjusted(1, 1, -1, -1), 4, TarrowCornerStyle::circular);
}

QString SettingsHotkeyRecorderStyle::accessibleName(const TarrowShortcutRecorder&,
                                                    const TarrowShortcutRecorderState& state) const
{
    return QString::fromStdString(state.spokenName());
}

QString SettingsHotkeyRecorderStyle::accessibleValue(const TarrowShortcutRecorderState& state) const
{
    // The same choice of text as in present(); the two must change together, or a screen reader
    // hears something other than what is shown.
    return state.isRecording ? QStringLiteral("Recording…") : QString::fromStdString(state.display);
}
