/*
 * Rolls a text from its old characters to its new ones. setText decides whether a change rolls,
 * keeps the outgoing text in previous_ and runs progress_ from 0 to 1; each step of that value
 * asks for a repaint, and paintEvent hands both texts to paintRolling. An empty previous_ stands
 * for a text at rest, which is why it is cleared when the animation finishes. paintRolling is
 * static and works from its arguments alone, so other drawings can share it.
 */
#include "DesignSystem/OrvaneRollingDigits.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowAnimation/TarrowTransaction.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// The left edge of each character of `text` laid out centred on `centreX`.
std::vector<double> characterPositions(const QString& text, const QFontMetricsF& metrics, double centreX)
{
    std::vector<double> positions;
    // A text 30 wide centred on 50 starts at 35; three characters of 10 each then get 35, 45 and
    // 55.
    double x = centreX - metrics.horizontalAdvance(text) / 2;
    for (const QChar character : text) {
        positions.push_back(x);
        x += metrics.horizontalAdvance(character);
    }
    return positions;
}

} // namespace

OrvaneRollingDigits::OrvaneRollingDigits(TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), progress_(frameClock, 1.0)
{
    setAttribute(Qt::WA_TranslucentBackground);
    progress_.setOnChange([this](const double&) { update(); });
    progress_.setOnFinished([this] {
        previous_.clear();
        update();
    });
}

void OrvaneRollingDigits::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    const auto& animation = TarrowTransaction::current();
    // The first text has nothing to roll from, so an empty text_ also rules out a roll.
    const bool rolls = animation && !TarrowMotionPreference::shared().reduceMotion() && isVisible() && !text_.isEmpty();
    // The old text must be saved before the next line overwrites it.
    previous_ = rolls ? text_ : QString();
    text_ = text;
    if (rolls) {
        // Progress goes back to 0 without animation before it heads for 1. A change in the middle
        // of a roll therefore starts over, with the text last set as the outgoing one.
        progress_.set(0.0, std::nullopt);
        progress_.set(1.0, animation);
    } else {
        progress_.set(1.0, std::nullopt);
    }
    updateGeometry();
    update();
}

void OrvaneRollingDigits::setColor(const QColor& color)
{
    if (color != color_) {
        color_ = color;
        update();
    }
}

QSize OrvaneRollingDigits::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The lower bound of 1 by 1 keeps the hint from being empty while there is no text.
    return QSizeF(metrics.horizontalAdvance(text_), metrics.height()).toSize().expandedTo(QSize(1, 1));
}

void OrvaneRollingDigits::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The size hint is measured with the current font, so the layout has to ask for it again.
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void OrvaneRollingDigits::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    const QFontMetricsF metrics(font());
    // Centres the line's height, then goes down to the baseline: a height of 30 with a line of 20
    // and an ascent of 16 gives 5 + 16 = 21.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    paintRolling(painter, metrics, width() / 2.0, baseline, previous_, text_, progress_.presentedValue());
}

void OrvaneRollingDigits::paintRolling(QPainter& painter, const QFontMetricsF& metrics, double centreX, double baseline,
                                       const QString& previous, const QString& text, double progress)
{
    // An animated value that overshoots would otherwise push the opacities below out of the range
    // 0 to 1.
    progress = std::clamp(progress, 0.0, 1.0);
    if (previous.isEmpty() || progress >= 1) {
        painter.drawText(QPointF(centreX - metrics.horizontalAdvance(text) / 2, baseline), text);
        return;
    }
    // Characters pair up from the right, where the units are.
    const double travel = metrics.height();
    const std::vector<double> oldX = characterPositions(previous, metrics, centreX);
    const std::vector<double> newX = characterPositions(text, metrics, centreX);
    const qsizetype oldCount = previous.size();
    const qsizetype newCount = text.size();
    const double opacity = painter.opacity();
    for (qsizetype fromRight = 0; fromRight < std::max(oldCount, newCount); ++fromRight) {
        // From "99" to "100", both nines pair with zeros; at the third step the old index is -1,
        // so the 1 rolls in without a partner.
        const qsizetype oldIndex = oldCount - 1 - fromRight;
        const qsizetype newIndex = newCount - 1 - fromRight;
        const bool hasOld = oldIndex >= 0;
        const bool hasNew = newIndex >= 0;
        // An unchanged character keeps full opacity and moves only sideways: from 40 to 46 it
        // stands at 43 when progress is 0.5.
        if (hasOld && hasNew && previous[oldIndex] == text[newIndex]) {
            const double x =
                oldX[static_cast<std::size_t>(oldIndex)]
                + (newX[static_cast<std::size_t>(newIndex)] - oldX[static_cast<std::size_t>(oldIndex)]) * progress;
            painter.setOpacity(opacity);
            painter.drawText(QPointF(x, baseline), QString(text[newIndex]));
            continue;
        }
        if (hasOld) {
            // With a travel of 20 and progress 0.25, the old character is 5 above the baseline at
            // 75% opacity and the new one 15 below it at 25%.
            painter.setOpacity(opacity * (1 - progress));
            painter.drawText(QPointF(oldX[static_cast<std::size_t>(oldIndex)], baseline - travel * progress),
                             QString(previous[oldIndex]));
        }
        if (hasNew) {
            painter.setOpacity(opacity * progress);
            painter.drawText(QPointF(newX[static_cast<std::size_t>(newIndex)], baseline + travel * (1 - progress)),
                             QString(text[newIndex]));
        }
    }
    // The painter belongs to the caller, so it gets back the opacity it came with.
    painter.setOpacity(opacity);
}
