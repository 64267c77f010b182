/*
 * Wraps and paints a caption by hand with QTextLayout. Measuring and painting both go through
 * layOut, so the height reported for a width and the lines drawn at that width come from the same
 * text, font and wrap rule. Font and colour are read from the environment at each call rather than
 * kept.
 */
#include "TarrowKit/App/Views/Settings/SettingsSectionLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

SettingsSectionLabel::SettingsSectionLabel(QString title, QWidget* parent)
    : TarrowEnvironmentView(parent), title_(std::move(title))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
}

QFont SettingsSectionLabel::labelFont() const
{
    const TarrowEnvironmentValues values = environment();
    QFont font = values.typography.settingsSectionLabel.font(values.fontDesign);
    font.setLetterSpacing(QFont::AbsoluteSpacing, values.metrics.settingsSectionLabelTracking);
    return font;
}

int SettingsSectionLabel::lineHeight() const
{
    return static_cast<int>(std::ceil(QFontMetricsF(labelFont()).height()));
}

QSize SettingsSectionLabel::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))), lineHeight()};
}

double SettingsSectionLabel::layOut(QTextLayout& layout, int width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(labelFont());
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The floor of 1 keeps a zero or negative width from reaching the line breaker.
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int SettingsSectionLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    // Rounded up so that the last line is not cut: two lines of 13.2 make 26.4 and are reported as
    // 27.
    return std::max(lineHeight(), static_cast<int>(std::ceil(layOut(layout, width))));
}

void SettingsSectionLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    const double height = layOut(layout, width());
    QPainter painter(this);
    painter.setPen(environment().theme.quaternaryLabel);
    // Spare height is split above and below: 26 of text in 40 starts at 7. In a widget too short
    // for the text the offset stays 0, so the first line remains visible.
    layout.draw(&painter, QPointF(0, std::max(0.0, (this->height() - height) / 2)));
}
