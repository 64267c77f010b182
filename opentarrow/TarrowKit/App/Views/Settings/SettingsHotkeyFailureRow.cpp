/*
 * Lists failed hotkey registrations, each as a warning icon beside a name and a wrapped message,
 * and asks for no height when there are none. The app state's publisher feeds refresh, which
 * stores the failures and updates the accessible name, visibility and geometry. From the stored
 * list, entries works out each block's vertical position for a given width. Both heightForWidth
 * and paintEvent use that result, so the space reserved and the text drawn agree.
 */
#include "TarrowKit/App/Views/Settings/SettingsHotkeyFailureRow.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Shared by measuring in entries and drawing in paintEvent; different flags could wrap the message
// differently and cut it off.
constexpr int messageFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

SettingsHotkeyFailureRow::SettingsHotkeyFailureRow(AppState& appState, QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    subscription_ = appState_.hotkeyRegistrationFailures.sink(
        [this](const std::map<std::string, HotkeyRegistrationFailure>& failures) {
            refresh(SettingsShortcutRowModel::staticFailures(failures));
        });
}

void SettingsHotkeyFailureRow::refresh(const std::vector<HotkeyRegistrationFailure>& failures)
{
    failures_ = failures;
    QStringList labels;
    for (const HotkeyRegistrationFailure& failure : failures_) {
        labels.append(QString::fromStdString(SettingsShortcutRowModel::failureAccessibilityLabel(failure)));
    }
    setAccessibleName(labels.join('\n'));
    // A row not yet placed in a window never opens one of its own.
    if (failures_.empty()) {
        hide();
    } else if (parentWidget()) {
        show();
    }
    // The height depends on the failures, so the parent layout has to ask for it again; update
    // alone would only repaint the old area.
    updateGeometry();
    update();
}

std::vector<SettingsHotkeyFailureRow::Entry> SettingsHotkeyFailureRow::entries(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF nameMetrics(values.typography.settingsRowTitle.font(values.fontDesign));
    const QFontMetricsF messageMetrics(values.typography.settingsHint.font(values.fontDesign));
    // Must match textWidth in paintEvent. With an icon width of 20 and a group spacing of 10, a
    // row 360 wide leaves 322 for text. The minimum of 1 keeps the wrapping rectangle valid in a
    // very narrow row.
    const double textWidth = std::max(1.0, width - metrics.settingsIconWidth - metrics.settingsGroupSpacing - 8);
    std::vector<Entry> result;
    double top = metrics.settingsRowVerticalPadding;
    for (const HotkeyRegistrationFailure& failure : failures_) {
        Entry entry;
        entry.top = top;
        entry.nameHeight = nameMetrics.height();
        // The very tall rectangle leaves the width as the only practical limit, so the result is
        // the full wrapped height.
        entry.messageHeight =
            messageMetrics
                .boundingRect(QRectF(0, 0, textWidth, 1e6), messageFlags, QString::fromStdString(failure.message()))
                .height();
        result.push_back(entry);
        top += entry.nameHeight + metrics.settingsTextSpacing + entry.messageHeight + metrics.settingsFailureRowSpacing;
    }
    return result;
}

QSize SettingsHotkeyFailureRow::sizeHint() const
{
    // Measuring at 360 or more keeps a narrow row from hinting at a very tall, heavily wrapped
    // size.
    const int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

int SettingsHotkeyFailureRow::heightForWidth(int width) const
{
    // Also protects back() below, which is undefined on an empty vector.
    if (failures_.empty()) {
        return 0;
    }
    const TarrowChromeMetrics& metrics = environment().metrics;
    // Measured from the last entry, so the spacing between failures is not added after it. With
    // padding 6, name 16, text spacing 2 and message 14, a single failure takes 6 + 16 + 2 + 14 +
    // 6 = 44.
    const Entry last = entries(width).back();
    return static_cast<int>(std::ceil(last.top + last.nameHeight + metrics.settingsTextSpacing + last.messageHeight
                                      + metrics.settingsRowVerticalPadding));
}

void SettingsHotkeyFailureRow::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QColor orange = TarrowSystemColors::orange.resolved(values.colorScheme);
    const double textLeft = metrics.settingsIconWidth + metrics.settingsGroupSpacing;
    const double textWidth = std::max(1.0, width() - textLeft - 8);
    const std::vector<Entry> placed = entries(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t index = 0; index < placed.size(); ++index) {
        // entries yields one block per failure in the same order, so one index serves both lists.
        const Entry& entry = placed[index];
        const HotkeyRegistrationFailure& failure = failures_[index];
        // Name, spacing and message together, so the icon is centred on the whole block: a top of
        // 6 and a height of 32 put its centre at 22.
        const double height = entry.nameHeight + metrics.settingsTextSpacing + entry.messageHeight;
        TarrowSymbolImage::paint(painter, "exclamationmark.triangle.fill",
                                 QPointF(metrics.settingsIconWidth / 2, entry.top + height / 2),
                                 values.typography.settingsEmphasis, orange);
        painter.setFont(values.typography.settingsRowTitle.font(values.fontDesign));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(textLeft, entry.top, textWidth, entry.nameHeight), Qt::AlignLeft | Qt::TextSingleLine,
                         QString::fromStdString(failure.shortcutName));
        painter.setFont(values.typography.settingsHint.font(values.fontDesign));
        painter.setPen(orange);
        painter.drawText(QRectF(textLeft, entry.top + entry.nameHeight + metrics.settingsTextSpacing, textWidth,
                                entry.messageHeight),
                         messageFlags, QString::fromStdString(failure.message()));
    }
}
