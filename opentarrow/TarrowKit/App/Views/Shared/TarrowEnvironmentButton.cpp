#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include "TarrowKit/App/TarrowEnvironmentObserver.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

TarrowEnvironmentButton::TarrowEnvironmentButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) {
        // Painting and measuring come later, when the environment holds the new values.
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
}

bool TarrowEnvironmentButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        if (!hovering_) {
            hovering_ = true;
            hoverChanged();
            if (hoverHandler_) {
                hoverHandler_(true);
            }
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        if (hovering_) {
            hovering_ = false;
            hoverChanged();
            if (hoverHandler_) {
                hoverHandler_(false);
            }
        }
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void TarrowEnvironmentButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void TarrowEnvironmentButton::paintFocusOutline(QPainter& painter, const QPainterPath& shape) const
{
    if (!hasFocus() || !keyboardFocus_) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(environment().theme.accent, 2));
    painter.drawPath(shape);
    painter.restore();
}
