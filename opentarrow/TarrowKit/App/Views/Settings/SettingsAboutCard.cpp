/*
 * Paints the host's mark, name, version and tagline straight onto the widget, with no child
 * labels. layout() is the single source of geometry: from a width it works out the rectangles and
 * total height, which heightForWidth() reports to the parent layout and paintEvent() draws into.
 * Fonts, metrics and branding are read from the environment on each call and nothing is cached.
 * Fonts and flags used for measuring must therefore match those used for drawing.
 */
#include "TarrowKit/App/Views/Settings/SettingsAboutCard.h"

#include "TarrowKit/App/Views/Settings/SettingsAboutCardModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double aboutMarkSize = 14;
constexpr double aboutMarkStrokeWidth = 1.2;
// Shared by measuring and drawing, so the tagline breaks into the same lines in both.
constexpr int taglineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

SettingsAboutCard::SettingsAboutCard(QWidget* parent) : TarrowEnvironmentView(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString SettingsAboutCard::versionText() const
{
    return QStringLiteral("v") + SettingsAboutCardModel::version(SettingsAboutCardModel::applicationShortVersion());
}

QString SettingsAboutCard::taglineText() const
{
    return SettingsAboutCardModel::tagline(environment().branding);
}

// Hides QWidget::layout(); within this class the name means these rectangles, not a QLayout.
SettingsAboutCard::Layout SettingsAboutCard::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF nameMetrics(values.typography.settingsEmphasis.font(values.fontDesign));
    const QFontMetricsF versionMetrics(values.typography.settingsVersionLabel.font(values.fontDesign));
    const QFontMetricsF taglineMetrics(values.typography.settingsCaption.font(values.fontDesign));
    const double textLeft = metrics.settingsIconWidth + metrics.settingsRowSpacing;
    // Kept at 1 or more, so a card narrower than the icon column still gives the text measurement
    // a positive width.
    const double textWidth = std::max(1.0, width - textLeft);

    Layout result;
    // Centred across the icon column: with a column of 20, the 14-wide mark starts at 3.
    result.mark = QRectF((metrics.settingsIconWidth - aboutMarkSize) / 2, 0, aboutMarkSize, aboutMarkSize);
    const QString name = QString::fromStdString(values.branding.hostName);
    // Name and version are both centred on the taller of the two. With heights 18 and 14 the line
    // is 18 high and the version starts at 2.
    const double lineHeight = std::max(nameMetrics.height(), versionMetrics.height());
    const double nameWidth = std::ceil(nameMetrics.horizontalAdvance(name));
    result.name = QRectF(textLeft, (lineHeight - nameMetrics.height()) / 2, nameWidth, nameMetrics.height());
    result.version =
        QRectF(result.name.right() + metrics.settingsInlineSpacing, (lineHeight - versionMetrics.height()) / 2,
               std::ceil(versionMetrics.horizontalAdvance(versionText())), versionMetrics.height());
    // The height of 1e6 is in effect unlimited, so the wrapping width alone decides how tall the
    // tagline gets.
    const double taglineHeight =
        taglineMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), taglineFlags, taglineText()).height();
    result.tagline = QRectF(textLeft, lineHeight + metrics.settingsAboutTextSpacing, textWidth, taglineHeight);
    result.height = std::max(result.mark.bottom(), result.tagline.bottom());
    return result;
}

QSize SettingsAboutCard::sizeHint() const
{
    // Before the card has a useful width, 240 stands in, so the hinted height isn't that of a
    // tagline wrapped into a sliver.
    const int width = std::max(this->width(), 240);
    return {width, heightForWidth(width)};
}

QSize SettingsAboutCard::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 240))};
}

int SettingsAboutCard::heightForWidth(int width) const
{
    // Rounded up so that the last tagline line keeps its fraction of a pixel.
    return static_cast<int>(std::ceil(layout(width).height));
}

void SettingsAboutCard::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const Layout placed = layout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    values.branding.paintMark(painter, placed.mark, aboutMarkSize, aboutMarkStrokeWidth,
                              values.theme.headerInactiveIcon);
    painter.setFont(values.typography.settingsEmphasis.font(values.fontDesign));
    QColor name = values.theme.primaryLabel;
    // Multiplies the theme's own alpha instead of replacing it: 0.8 with an emphasis of 0.5 gives
    // 0.4.
    name.setAlphaF(static_cast<float>(name.alphaF() * values.metrics.settingsTitleEmphasisOpacity));
    painter.setPen(name);
    painter.drawText(placed.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(values.branding.hostName));
    painter.setFont(values.typography.settingsVersionLabel.font(values.fontDesign));
    painter.setPen(values.theme.tertiaryLabel);
    painter.drawText(placed.version, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, versionText());
    painter.setFont(values.typography.settingsCaption.font(values.fontDesign));
    painter.setPen(values.theme.secondaryLabel);
    painter.drawText(placed.tagline, taglineFlags, taglineText());
}
