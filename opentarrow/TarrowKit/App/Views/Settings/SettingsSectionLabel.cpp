#include "TarrowKit/App/Views/Settings/SettingsSectionLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SettingsSectionLabel::SettingsSectionLabel(QString title, QWidget* parent)
    : TarrowEnvironmentView(parent), title_(std::move(title))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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

QSize SettingsSectionLabel::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))), static_cast<int>(std::ceil(metrics.height()))};
}

void SettingsSectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(environment().theme.quaternaryLabel);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
