#include "TarrowKit/App/Views/Shared/SettingActionLine.h"

#include "TarrowKit/TarrowPainting.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int titleFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// `text` wrapped at `width` into at most `maximum` lines, the last one elided when more follow.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maximum)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() + 1 == maximum) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

SettingActionLine::SettingActionLine(std::string icon, QString title, QString detail, QColor accent,
                                     std::function<void()> action, QWidget* parent)
    : TarrowEnvironmentButton(parent), icon_(std::move(icon)), title_(std::move(title)), detail_(std::move(detail)),
      accent_(accent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAction(std::move(action));
    setText(title_);
}

QColor SettingActionLine::iconColor() const
{
    return isHovering() ? accent_ : environment().theme.headerInactiveIcon;
}

QColor SettingActionLine::titleColor() const
{
    return isHovering() ? accent_ : environment().theme.primaryLabel;
}

SettingActionLine::Layout SettingActionLine::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF titleMetrics(values.typography.settingsCommandTitle.font(values.fontDesign));
    const QFont detailFont = values.typography.settingsRowDetail.font(values.fontDesign);
    const QFontMetricsF detailMetrics(detailFont);
    const double top = metrics.settingsRowVerticalPadding;
    const double textLeft = metrics.settingsIconWidth + metrics.settingsRowSpacing;
    const double textWidth = std::max(1.0, width - textLeft);

    Layout result;
    const double iconSide = TarrowSymbolImage::glyphSize(values.typography.settingsEmphasis);
    result.icon = QRectF((metrics.settingsIconWidth - iconSide) / 2, top, iconSide, iconSide);
    const double titleHeight = titleMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), titleFlags, title_).height();
    result.title = QRectF(textLeft, top, textWidth, std::max(titleHeight, titleMetrics.height()));
    result.detailLines = detail_.isEmpty() ? QStringList() : wrappedLines(detail_, detailFont, textWidth, 2);
    const double detailHeight = result.detailLines.size() * detailMetrics.lineSpacing();
    result.detail = QRectF(textLeft, result.title.bottom() + metrics.settingsTextSpacing, textWidth, detailHeight);
    result.height = std::max(result.icon.bottom(), result.detail.bottom()) + top;
    return result;
}

QSize SettingActionLine::sizeHint() const
{
    const int width = std::max(this->width(), 240);
    return {width, heightForWidth(width)};
}

QSize SettingActionLine::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 240))};
}

int SettingActionLine::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(width).height));
}

void SettingActionLine::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const Layout placed = layout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        painter.setOpacity(0.7);
    }
    TarrowSymbolImage::paint(painter, icon_, placed.icon.center(), values.typography.settingsEmphasis, iconColor());
    painter.setFont(values.typography.settingsCommandTitle.font(values.fontDesign));
    painter.setPen(titleColor());
    painter.drawText(placed.title, titleFlags, title_);
    const QFont detailFont = values.typography.settingsRowDetail.font(values.fontDesign);
    painter.setFont(detailFont);
    painter.setPen(values.theme.secondaryLabel);
    const double lineSpacing = QFontMetricsF(detailFont).lineSpacing();
    for (int index = 0; index < placed.detailLines.size(); ++index) {
        painter.drawText(
            QRectF(placed.detail.left(), placed.detail.top() + index * lineSpacing, placed.detail.width(), lineSpacing),
            Qt::AlignLeft | Qt::AlignTop, placed.detailLines[index]);
    }
    painter.setOpacity(1);
    paintFocusOutline(painter,
                      tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, TarrowCornerStyle::circular));
}
