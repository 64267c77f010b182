/*
 * Sets a label's line spacing through rich text, with the text itself escaped.
 */
#include "Views/Onboarding/Controls/OnboardingSpacedText.h"

#include <QLabel>

void setOnboardingSpacedText(QLabel& label, const QString& text, int lineSpacing, Qt::Alignment alignment)
{
    const QString align = alignment.testFlag(Qt::AlignHCenter) ? QStringLiteral("center") : QStringLiteral("left");
    label.setTextFormat(Qt::RichText);
    // The text is escaped before its line breaks become tags, or those would show as text. It is
    // filled in last, so a "%1" inside it stays as written.
    label.setText(QStringLiteral("<p align=\"%1\" style=\"margin: 0; line-height: %2px; -qt-line-height-type: "
                                 "line-distance;\">%3</p>")
                      .arg(align)
                      .arg(lineSpacing)
                      .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    label.setAlignment(alignment);
}
