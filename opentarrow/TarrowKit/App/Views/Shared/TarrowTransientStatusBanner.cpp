/*
 * Shows the app's current status as a card that wraps its message, with a dismiss button and an
 * optional action. The subscription to AppState's status drives present, which stores a copy,
 * updates the action button and shows or hides the card, animated when a transition is available.
 * Both buttons only clear the app's status, so the card goes by that same path. Measuring, button
 * placement and painting all take their rectangles from layout(), which keeps the reported height
 * in step with what is drawn.
 */
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Shared by layout() and paintEvent: text measured with other flags than it is drawn with could
// wrap differently and be cut off.
constexpr int bannerMessageFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The "xmark" in the tertiary label colour; its whole square takes clicks.
class DismissButton final : public TarrowEnvironmentButton {
public:
    DismissButton(const TarrowResolvedTheme& theme, QWidget* parent) : TarrowEnvironmentButton(parent), theme_(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setOpacity(0.7);
        }
        TarrowSymbolImage::paint(painter, "xmark", QRectF(rect()).center(), values.typography.bannerDismissGlyph,
                                 theme_.tertiaryLabel);
        // Back to full opacity, so that the pressed state dims the glyph but not the focus
        // outline.
        painter.setOpacity(1);
        paintFocusOutline(painter,
                          tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, TarrowCornerStyle::circular));
    }

private:
    // Refers to the banner's own theme_, so a new theme assigned there is seen at the next paint
    // without being handed on.
    const TarrowResolvedTheme& theme_;
};

// The status's action: its title in the accent colour inside an accent outline, filled lightly
// while hovered or pressed.
class ActionButton final : public TarrowEnvironmentButton {
public:
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 3;

    ActionButton(const TarrowResolvedTheme& theme, QWidget* parent) : TarrowEnvironmentButton(parent), theme_(theme) {}

    // Static, so that layout() can measure a title without asking the button. The font must be the
    // one paintEvent sets, or the title would not fit its capsule.
    static QSizeF size(const QString& title, const QFont& font)
    {
        const QFontMetricsF metrics(font);
        return {std::ceil(metrics.horizontalAdvance(title)) + 2 * horizontalPadding,
                std::ceil(metrics.height()) + 2 * verticalPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1-pixel outline, centred on the path, stays
        // inside the widget.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath capsule = tarrowRoundedRect(bounds, bounds.height() / 2, TarrowCornerStyle::circular);
        QColor fill = theme_.accent;
        // With both amounts between 0 and 1, a full hover gives an alpha of 0.12, and a full press
        // gives 0.12 + 0.12 = 0.24, hovered or not.
        fill.setAlphaF(static_cast<float>(0.12 * std::max(hoverAmount(), pressAmount()) + 0.12 * pressAmount()));
        painter.fillPath(capsule, fill);
        painter.strokePath(capsule, QPen(theme_.accent, 1));
        painter.setPen(theme_.accent);
        painter.setFont(values.typography.bannerMessage.font(values.fontDesign));
        painter.drawText(rect(), Qt::AlignCenter, text());
        paintFocusOutline(painter, tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), bounds.height() / 2,
                                                     TarrowCornerStyle::circular));
    }

private:
    const TarrowResolvedTheme& theme_;
};

} // namespace

TarrowTransientStatusBanner::TarrowTransientStatusBanner(AppState& appState, TarrowResolvedTheme theme, QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), theme_(std::move(theme))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Made first, so that Tab reaches it before the dismiss button.
    action_ = new ActionButton(theme_, this);
    action_->hide();
    action_->setAction([this] {
        // The status goes first, so that what the action shows is not taken away with it.
        const std::optional<TarrowStatusButton> chosen = status_ ? status_->button : std::nullopt;
        // The chosen button is a copy, so its action can still run after present has emptied
        // status_.
        appState_.status = std::nullopt;
        if (chosen && chosen->perform) {
            chosen->perform();
        }
    });
    auto* dismiss = new DismissButton(theme_, this);
    dismiss_ = dismiss;
    dismiss_->setAction([this] { appState_.status = std::nullopt; });
    // The tooltip and the spoken name are the host's label, as the environment holds it once the
    // banner is placed and whenever it changes.
    const auto applyLabels = [this](const TarrowEnvironmentValues& values) {
        const QString help = QString::fromStdString(values.labels.dismissHelp);
        // Qt wraps rich-text tooltips but not plain ones; the conversion also escapes any markup
        // characters in the label. An empty label gives no tooltip.
        dismiss_->setToolTip(help.isEmpty() ? QString() : Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal));
        dismiss_->setAccessibleName(help);
    };
    new TarrowEnvironmentObserver(dismiss_, applyLabels);
    // The observer answers later changes; this call sets the labels from the values that hold now.
    applyLabels(environment());
    // Comes after both buttons exist, because present uses them.
    statusSubscription_ = appState_.status.sink([this](const std::optional<TarrowStatus>& status) { present(status); });
}

TarrowTransientStatusBanner::~TarrowTransientStatusBanner() = default;

// Assigns into theme_ rather than swapping the object, since the buttons hold references to it.
// They are separate widgets, so each is asked to repaint as well.
void TarrowTransientStatusBanner::setTheme(const TarrowResolvedTheme& theme)
{
    theme_ = theme;
    update();
    dismiss_->update();
    action_->update();
}

// Returns null when there is no frame clock or no visible parent to animate in; present then shows
// or hides the card at once. The transition is made on first need and kept for later runs.
TarrowSnapshotTransition* TarrowTransientStatusBanner::transition()
{
    if (!frameClock_ || !parentWidget() || !parentWidget()->isVisible()) {
        return nullptr;
    }
    // The transition is a child of the parent widget, so a banner moved to another parent needs a
    // new one. The QPointer turns null if the old parent deletes it.
    if (!transition_ || transition_->parentWidget() != parentWidget()) {
        transition_ = new TarrowSnapshotTransition(*frameClock_, parentWidget());
    }
    return transition_;
}

bool TarrowTransientStatusBanner::isTransitioning() const
{
    return transition_ && transition_->isRunning();
}

void TarrowTransientStatusBanner::present(const std::optional<TarrowStatus>& status)
{
    // Read before status_ is overwritten, so that clearing an already empty status starts no fade.
    const bool wasShown = status_.has_value();
    status_ = status;
    setAccessibleName(status ? QString::fromStdString(status->message) : QString());
    const QString actionTitle = status && status->button ? QString::fromStdString(status->button->title) : QString();
    action_->setText(actionTitle);
    action_->setVisible(!actionTitle.isEmpty());
    // Without a title there is nothing to name and nothing to reach.
    action_->setFocusPolicy(actionTitle.isEmpty() ? Qt::NoFocus : dismiss_->focusPolicy());
    // A new title changes the button's size even when the banner itself is not resized, so the
    // button is placed here too.
    action_->setGeometry(layout(width()).action.toAlignedRect());
    const TarrowAnimation motion = environment().motion.statusBanner;
    // A banner not yet placed in a window never opens one of its own.
    if (!status) {
        // The fade is asked for while the card is still shown. The hide() after it runs in either
        // case, so without a transition the card simply disappears.
        if (wasShown && isVisible()) {
            if (TarrowSnapshotTransition* fade = transition()) {
                fade->remove(this, TarrowSnapshotTransition::Look{0}, motion);
            }
        }
        hide();
    } else if (parentWidget()) {
        // False when one status replaces another on a shown card, which then changes its text in
        // place with no entry animation.
        const bool arrives = isHidden();
        QWidget::show();
        updateGeometry();
        if (arrives && parentWidget()->isVisible()) {
            if (TarrowSnapshotTransition* entry = transition()) {
                if (QLayout* layout = parentWidget()->layout()) {
                    // Settles the card's place and width now; the entry offset below is taken from
                    // the height at that width.
                    layout->activate();
                }
                // From the top edge: the card starts its own height above where it lands.
                entry->insert(this, TarrowSnapshotTransition::Look{0, QPointF(0, -heightForWidth(width()))}, motion);
            }
        }
    }
    updateGeometry();
    update();
}

// The message gets the width the fixed parts leave. At width 300 with padding 10, glyph 16,
// dismiss button 20 and spacing 8 that is 300 - 20 - 16 - 20 - 24 = 220, and never less than 0.
TarrowTransientStatusBanner::Layout TarrowTransientStatusBanner::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const double glyphSide = TarrowSymbolImage::glyphSize(values.typography.bannerSeverityGlyph);
    const double dismissSide = metrics.bannerDismissButtonSize;
    const double top = metrics.bannerContentVerticalPadding;
    const double left = metrics.bannerContentHorizontalPadding;
    // Glyph, message, spacer and button, a row spacing between each two.
    const double messageWidth =
        std::max(0.0, width - 2 * left - glyphSide - dismissSide - 3 * metrics.bannerRowSpacing);
    const QString message = status_ ? QString::fromStdString(status_->message) : QString();
    const QFontMetricsF messageMetrics(values.typography.bannerMessage.font(values.fontDesign));
    // An empty message still takes one line's height. The huge rectangle height leaves the width
    // as the only limit on wrapping.
    const double messageHeight =
        message.isEmpty()
            ? messageMetrics.height()
            : messageMetrics.boundingRect(QRectF(0, 0, messageWidth, 1e6), bannerMessageFlags, message).height();

    Layout result;
    result.glyph = QRectF(left, top + metrics.bannerSeverityGlyphTopInset, glyphSide, glyphSide);
    result.message = QRectF(result.glyph.right() + metrics.bannerRowSpacing, top, messageWidth, messageHeight);
    // Placed from the right edge. With the numbers above the message ends at 34 + 220 = 254 and
    // the button starts at 270, two spacings further on.
    result.dismiss = QRectF(width - left - dismissSide, top, dismissSide, dismissSide);
    // The tallest of the three parts sets the row height; the glyph counts with its top inset.
    double rowHeight = std::max({metrics.bannerSeverityGlyphTopInset + glyphSide, messageHeight, dismissSide});
    if (status_ && status_->button) {
        const QSizeF button =
            ActionButton::size(QString::fromStdString(status_->button->title),
                               values.typography.bannerMessage.font(values.fontDesign));
        result.action = QRectF(result.message.left(), top + messageHeight + metrics.bannerRowSpacing, button.width(),
                               button.height());
        // The button's bottom is in card coordinates, so the top padding comes off before
        // comparing. With top 8, message 32, spacing 8 and button 22, the bottom is 70, the row 62
        // and the card 62 + 16 = 78.
        rowHeight = std::max(rowHeight, result.action.bottom() - top);
    }
    result.height = rowHeight + 2 * top;
    return result;
}

QSize TarrowTransientStatusBanner::sizeHint() const
{
    // The floor of 200 keeps a width that is not yet laid out from wrapping the message into a
    // tall, narrow column.
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize TarrowTransientStatusBanner::minimumSizeHint() const
{
    // No minimum width, so a long message never stops the parent from shrinking; it wraps onto
    // more lines instead.
    return {0, heightForWidth(std::max(width(), 200))};
}

int TarrowTransientStatusBanner::heightForWidth(int width) const
{
    // Rounded up so that a fractional text height does not lose its last row of pixels.
    return status_ ? static_cast<int>(std::ceil(layout(width).height)) : 0;
}

void TarrowTransientStatusBanner::resizeEvent(QResizeEvent*)
{
    // A layout may place the card by a height it measured before its text's font or width
    // settled, and keeps that measure until told: a card shorter than its wrapped text asks again.
    if (status_ && height() < heightForWidth(width())) {
        updateGeometry();
    }
    const Layout placed = layout(width());
    dismiss_->setGeometry(placed.dismiss.toAlignedRect());
    action_->setGeometry(placed.action.toAlignedRect());
}

void TarrowTransientStatusBanner::paintEvent(QPaintEvent*)
{
    if (!status_) {
        return;
    }
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const Layout placed = layout(width());
    // A change of status, font or metrics can move the buttons without a resize, so they are
    // placed again from the layout that is painted.
    dismiss_->setGeometry(placed.dismiss.toAlignedRect());
    action_->setGeometry(placed.action.toAlignedRect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the path, so half its width is kept free to draw it whole inside
    // the widget.
    const double inset = metrics.bannerStrokeWidth / 2;
    const QPainterPath card =
        tarrowRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), metrics.bannerCornerRadius);
    painter.fillPath(card, theme_.subtleFill);
    QColor stroke = theme_.subtleStroke;
    // Multiplies the theme's own alpha instead of replacing it: 0.5 at an opacity of 0.4 gives
    // 0.2.
    stroke.setAlphaF(stroke.alphaF() * static_cast<float>(metrics.bannerStrokeOpacity));
    painter.strokePath(card, QPen(stroke, metrics.bannerStrokeWidth));

    TarrowSymbolImage::paint(painter, status_->systemImage(), placed.glyph.center(),
                             values.typography.bannerSeverityGlyph, theme_.accent);
    QColor text = theme_.primaryLabel;
    text.setAlphaF(text.alphaF() * static_cast<float>(metrics.bannerMessageLabelOpacity));
    painter.setPen(text);
    painter.setFont(values.typography.bannerMessage.font(values.fontDesign));
    painter.drawText(placed.message, bannerMessageFlags, QString::fromStdString(status_->message));
}
