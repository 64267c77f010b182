#include "Views/Components/KeyboardFocusOutline.h"

#include "TarrowKit/App/TarrowEnvironmentValues.h"
#include "TarrowKit/TarrowPainting.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

KeyboardFocusOutline::KeyboardFocusOutline(std::vector<QWidget*> watched, double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    for (QWidget* widget : watched) {
        watched_.push_back({widget, TarrowKeyboardFocus(widget)});
        widget->installEventFilter(this);
    }
}

bool KeyboardFocusOutline::eventFilter(QObject* object, QEvent* event)
{
    const bool in = event->type() == QEvent::FocusIn;
    if (in || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        for (Watched& entry : watched_) {
            if (entry.widget == object) {
                if (in) {
                    entry.focus.focusIn(reason);
                } else {
                    entry.focus.focusOut(reason);
                }
            }
        }
        // A focus event comes before the widget has the focus it tells of.
        setVisible(std::any_of(watched_.begin(), watched_.end(), [&](const Watched& entry) {
            const bool focused = entry.widget == object ? in : entry.widget->hasFocus();
            return focused && entry.focus.isKeyboard();
        }));
    }
    return QWidget::eventFilter(object, event);
}

void KeyboardFocusOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TarrowEnvironmentValues::of(this).theme.accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tarrowRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius_));
}
