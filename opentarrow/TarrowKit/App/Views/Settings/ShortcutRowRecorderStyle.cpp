/*
 * Draws a shortcut recorder button in two looks: a centred row of key caps when idle, and a
 * painted capsule with a listening label while recording. The caps are real child widgets, whereas
 * the capsule exists only in `paint`, so the two are swapped by hiding the caps. `build` has to
 * run first, because `present`, `layOut` and the idle branch of `sizeHint` dereference the widgets
 * it creates. After that, `present` takes in a new state and ends by placing the caps through
 * `layOut`.
 */
#include "TarrowKit/App/Views/Settings/ShortcutRowRecorderStyle.h"

#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/TarrowPainting.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

void ShortcutRowRecorderStyle::build(TarrowShortcutRecorder& button)
{
    button.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The caps row is a child of the button, so Qt deletes it together with the button; this
    // object keeps plain pointers and must not use them after that.
    caps_ = new QWidget(&button);
    capsLayout_ = new QHBoxLayout(caps_);
    capsLayout_->setContentsMargins(0, 0, 0, 0);
    // Without this the caps would take the clicks that land on them, and the button beneath would
    // miss them.
    caps_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShortcutRowRecorderStyle::present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state)
{
    // The cap widgets are rebuilt on a changed symbol list alone, so a switch in or out of
    // recording keeps the existing ones. `symbols_` starts empty, so a first state without symbols
    // builds nothing.
    if (state.displaySymbols != symbols_) {
        symbols_ = state.displaySymbols;
        replaceKeyCaps(*capsLayout_, symbols_,
                       [](const std::string& symbol) { return new ShortcutKeySquircle(symbol); });
    }
    // Each cap shows its outline's outer half beyond the cap; the caps still stand the
    // metrics' spacing apart.
    capsLayout_->setSpacing(static_cast<int>(std::lround(button.environment().metrics.shortcutKeyCapSpacing))
                            - 2 * ShortcutKeySquircle::bleed);
    caps_->setVisible(!state.isRecording);
    // The size is refreshed after symbols and spacing are set, since `layOut` centres by the
    // resulting size hint.
    caps_->adjustSize();
    layOut(button);
}

void ShortcutRowRecorderStyle::layOut(TarrowShortcutRecorder& button)
{
    // Centring uses whole pixels: a 40 wide row in a 101 wide button starts at 61 / 2 = 30. A row
    // wider than the button gets a negative offset and sticks out on both sides.
    const QSize caps = caps_->sizeHint();
    caps_->setGeometry((button.width() - caps.width()) / 2, (button.height() - caps.height()) / 2, caps.width(),
                       caps.height());
}

QSize ShortcutRowRecorderStyle::sizeHint(const TarrowShortcutRecorder& button) const
{
    if (!button.state().isRecording) {
        return caps_->sizeHint();
    }
    const TarrowEnvironmentValues values = button.environment();
    const QFontMetricsF metrics(values.typography.settingsFieldLabel.font(values.fontDesign));
    const double width = metrics.horizontalAdvance(QString::fromUtf8(SettingsShortcutRowModel::listeningLabel))
                         + 2 * values.metrics.settingsRecordingHorizontalPadding;
    const double height = std::max(values.metrics.settingsRecordingMinHeight, metrics.height());
    // `paint` insets the capsule by half a stroke on each side, so the hint grows by one whole
    // stroke, rounded up. A text width of 61.2 with padding and a stroke of 1.5 gives 62 + 2 = 64.
    const int stroke = static_cast<int>(std::ceil(values.metrics.settingsRecordingStrokeWidth));
    return {static_cast<int>(std::ceil(width)) + stroke, static_cast<int>(std::ceil(height)) + stroke};
}

void ShortcutRowRecorderStyle::paint(QPainter& painter, const TarrowShortcutRecorder& button) const
{
    if (!button.state().isRecording) {
        return;
    }
    const TarrowEnvironmentValues values = button.environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    // A pen straddles its path, so half the stroke would fall outside the widget and be cut off
    // without this inset.
    const double inset = metrics.settingsRecordingStrokeWidth / 2;
    const QRectF capsule = QRectF(button.rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath shape = tarrowRoundedRect(capsule, capsule.height() / 2);
    QColor fill = values.theme.subtleFill;
    // The opacity scales the alpha the theme colour already has: 0.5 in the theme times 0.4 here
    // paints at 0.2. Stroke and label below work the same way.
    fill.setAlphaF(fill.alphaF() * static_cast<float>(metrics.settingsRecordingFillOpacity));
    painter.fillPath(shape, fill);
    QColor stroke = values.theme.accent;
    stroke.setAlphaF(stroke.alphaF() * static_cast<float>(metrics.settingsRecordingStrokeOpacity));
    painter.strokePath(shape, QPen(stroke, metrics.settingsRecordingStrokeWidth));
    QColor text = values.theme.primaryLabel;
    text.setAlphaF(text.alphaF() * static_cast<float>(metrics.settingsRecordingLabelOpacity));
    painter.setPen(text);
    painter.setFont(values.typography.settingsFieldLabel.font(values.fontDesign));
    painter.drawText(capsule, Qt::AlignCenter, QString::fromUtf8(SettingsShortcutRowModel::listeningLabel));
}

std::optional<QPainterPath> ShortcutRowRecorderStyle::focusOutline(const TarrowShortcutRecorder& button) const
{
    // The outline follows the button's rectangle with small corners in both looks, not the
    // recording capsule's round ends.
    return tarrowRoundedRect(QRectF(button.rect()).adjusted(1, 1, -1, -1), 6, TarrowCornerStyle::circular);
}

QString ShortcutRowRecorderStyle::accessibleName(const TarrowShortcutRecorder& button,
                                                 const TarrowShortcutRecorderState& state) const
{
    // The symbols come from the state passed in, not from `button.state()`, so the name matches
    // what the caller is presenting.
    return QString::fromStdString(
        SettingsShortcutRowModel::accessibilityLabel(button.environment().branding.hostName, state.displaySymbols));
}

QString ShortcutRowRecorderStyle::accessibleDescription() const
{
    return QString::fromUtf8(SettingsShortcutRowModel::accessibilityHint);
}
