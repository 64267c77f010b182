/*
 * Paints a full-width command button: icon on the left, wrapping title and subtitle in the middle,
 * chevron on the right. layout() turns a width into rectangles and a total height;
 * heightForWidth() passes that height to the parent layout, and paintEvent() draws into the same
 * rectangles. tints() picks the colours from the row's style, hover state and theme. Clicks go to
 * the action handed over at construction.
 */
#include "TarrowKit/App/Views/Settings/SettingsDataCommandRow.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Used for measuring and for drawing, so that text wraps at the same places and fits its
// rectangle.
constexpr int wrappingFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

SettingsDataCommandRow::SettingsDataCommandRow(QString title, QString subtitle, std::string icon,
                                               SettingsDataCommandStyle style, std::function<void()> action,
                                               QWidget* parent)
    : TarrowEnvironmentButton(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), icon_(std::move(icon)),
      style_(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAction(std::move(action));
    // paintEvent() draws title_ itself; the button's text is there to give accessibility tools a
    // name for the row.
    setText(title_);
    setAccessibleDescription(subtitle_);
}

SettingsDataCommandTints SettingsDataCommandRow::tints() const
{
    const TarrowEnvironmentValues values = environment();
    return SettingsDataCommandTints::of(style_, isHovering(), values.theme, values.colorScheme);
}

SettingsDataCommandRow::Layout SettingsDataCommandRow::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF titleMetrics(values.typography.settingsCommandTitle.font(values.fontDesign));
    const QFontMetricsF subtitleMetrics(values.typography.settingsRowDetail.font(values.fontDesign));
    const double iconSide = TarrowSymbolImage::glyphSize(values.typography.settingsCommandIcon);
    const double chevronSide = TarrowSymbolImage::glyphSize(values.typography.settingsCommandChevron);
    const double top = metrics.settingsRowVerticalPadding;
    const double textLeft = metrics.settingsIconWidth + metrics.settingsRowSpacing;
    // What remains after the icon column, the chevron and a gap on either side of the text. With a
    // width of 300, a column of 20, gaps of 8 and a chevron of 10, that is 254. The floor of 1
    // keeps a very narrow row from giving a negative width.
    const double textWidth = std::max(1.0, width - textLeft - metrics.settingsRowSpacing - chevronSide);

    Layout result;
    const QRectF unbounded(0, 0, textWidth, 1e6);
    // At least one line high, even when the title is empty.
    const double titleHeight =
        std::max(titleMetrics.height(), titleMetrics.boundingRect(unbounded, wrappingFlags, title_).height());
    result.title = QRectF(textLeft, top, textWidth, titleHeight);
    const double subtitleHeight =
        subtitle_.isEmpty() ? 0
                            : std::max(subtitleMetrics.height(),
                                       subtitleMetrics.boundingRect(unbounded, wrappingFlags, subtitle_).height());
    // An empty subtitle has no height, but the spacing above it still counts towards the text
    // height.
    result.subtitle = QRectF(textLeft, result.title.bottom() + metrics.settingsTextSpacing, textWidth, subtitleHeight);
    const double textHeight = result.subtitle.bottom() - top;
    // The tallest part sets the row's height, and icon and chevron are centred on it. With text
    // 34, icon 16, chevron 10 and padding 8, the middle is at 25 and the row is 50 high.
    const double contentHeight = std::max({textHeight, iconSide, chevronSide});
    const double middle = top + contentHeight / 2;
    result.icon = QRectF((metrics.settingsIconWidth - iconSide) / 2, middle - iconSide / 2, iconSide, iconSide);
    result.chevron = QRectF(width - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    result.height = top + contentHeight + top;
    return result;
}

QSize SettingsDataCommandRow::sizeHint() const
{
    // Falls back to 240 while the row is narrower, so the height isn't measured for text squeezed
    // into a few pixels.
    const int width = std::max(this->width(), 240);
    return {width, heightForWidth(width)};
}

QSize SettingsDataCommandRow::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 240))};
}

int SettingsDataCommandRow::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(width).height));
}

void SettingsDataCommandRow::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    // Uses the actual width, so the text wraps as heightForWidth() measured it for that width.
    const Layout placed = layout(width());
    const SettingsDataCommandTints colors = tints();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        // Dims everything drawn from here until the opacity is set back to 1 below, ahead of the
        // focus outline.
        painter.setOpacity(0.7);
    }
    TarrowSymbolImage::paint(painter, icon_, placed.icon.center(), values.typography.settingsCommandIcon, colors.icon);
    painter.setFont(values.typography.settingsCommandTitle.font(values.fontDesign));
    painter.setPen(colors.title);
    painter.drawText(placed.title, wrappingFlags, title_);
    painter.setFont(values.typography.settingsRowDetail.font(values.fontDesign));
    painter.setPen(values.theme.secondaryLabel);
    painter.drawText(placed.subtitle, wrappingFlags, subtitle_);
    TarrowSymbolImage::paint(painter, "chevron.right", placed.chevron.center(),
                             values.typography.settingsCommandChevron, colors.chevron);
    painter.setOpacity(1);
    paintFocusOutline(painter,
                      tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, TarrowCornerStyle::circular));
}
