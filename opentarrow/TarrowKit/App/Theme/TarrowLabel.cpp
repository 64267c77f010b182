/*
 * A label whose colour and font both come from the theme around it. The role is kept by
 * TarrowWindowTheme rather than in the label, and that class recolours the text when the theme
 * changes. The text style is kept here and turned into a font when it is set and when the label's
 * parent changes.
 */
#include "TarrowKit/App/Theme/TarrowLabel.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"

#include <QEvent>

TarrowLabel::TarrowLabel(TarrowTextRole role, QWidget* parent) : TarrowLabel(QString(), role, parent) {}

TarrowLabel::TarrowLabel(const QString& text, TarrowTextRole role, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    TarrowWindowTheme::setTextRole(this, role);
}

TarrowTextRole TarrowLabel::role() const
{
    return TarrowWindowTheme::textRole(this).value_or(TarrowTextRole::primary);
}

void TarrowLabel::setRole(TarrowTextRole role)
{
    TarrowWindowTheme::setTextRole(this, role);
}

void TarrowLabel::setTextStyle(TarrowTextStyle style)
{
    textStyle_ = style;
    applyTextStyle();
}

QColor TarrowLabel::textColor() const
{
    // Inactive is not consulted, as a role's colour is written to Active and Inactive alike.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

void TarrowLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A label moved into another window takes that window's type.
    if (event->type() == QEvent::ParentChange) {
        applyTextStyle();
    }
}

void TarrowLabel::applyTextStyle()
{
    if (!textStyle_) {
        return;
    }
    const QFont styled = TarrowWindowTheme::of(this).type.spec(*textStyle_).font();
    // Skipping an equal font avoids a needless font change and relayout.
    if (font() != styled) {
        setFont(styled);
    }
}
