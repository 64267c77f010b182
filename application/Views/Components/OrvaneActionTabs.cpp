#include "Views/Components/OrvaneActionTabs.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "Domain/OrvaneOutputTitle.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Components/OrvaneActionGlyphs.h"
#include "Views/Components/OrvaneActionTabStatus.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int tabHeight = 24;
constexpr int stripPadding = 2;
constexpr int statusInset = 7;
constexpr int statusSide = 9;

std::optional<TarrowAnimation> easeOut()
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1);
}

} // namespace

// One tab of the strip: draws its selection, hover and focus looks and its status glyph.
class OrvaneActionTab final : public TarrowEnvironmentButton {
public:
    OrvaneActionTab(const OrvaneViewContext& context, OrvaneAction action, std::function<void()> actionHandler,
                    QWidget* parent)
        : TarrowEnvironmentButton(parent), action_(action), selected_(context.frameClock, 0),
          spinner_(new OrvaneSpinner(context.frameClock, statusSide, QColor(), this))
    {
        setFixedHeight(tabHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString(OrvaneOutputTitle::actionTitle(action)));
        // Hover eases; the focus outline comes and goes at once.
        easeInteraction(context.frameClock, {.hover = easeOut()});
        setAction(std::move(actionHandler));
        spinner_->hide();
        selected_.setOnChange([this](const double&) { update(); });
    }

    void render(const OrvaneOutputPhase& phase, bool isPreparing, bool isSelected, bool isEnabled)
    {
        // The owner renders again for every streamed piece of text; a tab whose state stays
        // the same is not drawn again.
        const OrvaneActionTabStatus status = actionTabStatus(isPreparing, phase);
        const bool statusChanged = status != status_;
        const bool selectionChanged = isSelected != isSelected_;
        status_ = status;
        if (selectionChanged) {
            isSelected_ = isSelected;
            selected_.set(isSelected ? 1 : 0, easeOut());
        }
        setEnabled(isEnabled);
        const bool spins = status_ == OrvaneActionTabStatus::preparing || status_ == OrvaneActionTabStatus::processing;
        spinner_->setVisible(spins);
        placeSpinner();
        if (selectionChanged) {
            notifyAccessibleSelectionChanged();
        }
        // The spoken value names the status and the selection.
        if (statusChanged || selectionChanged) {
            notifyAccessibleValueChanged();
            update();
        }
    }

    OrvaneActionTabStatus status() const { return status_; }
    OrvaneSpinner* spinner() const { return spinner_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleLabel() const override { return OrvaneOutputTitle::actionTitle(action_); }
    QString accessibleValue() const override
    {
        return QString::fromStdString(actionTabAccessibilityValue(status_, isSelected_));
    }
    bool isAccessibleSelected() const override { return isSelected_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const auto values = environment();
        const auto& theme = values.theme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7);
        const double selected = selected_.presentedValue();
        const double fill = selected * 0.62 + (1 - selected) * 0.38 * hoverAmount();
        if (fill > 0) {
            painter.fillPath(shape, withOpacity(theme.subtleFill, fill));
        }
        paintFocusOutline(painter, shape, 1);

        const QColor foreground = isSelected_ ? withOpacity(theme.primaryLabel, 0.92) : theme.tertiaryLabel;
        const QFont font =
            (isSelected_ ? OrvanePanelTypography::actionTabSelected : OrvanePanelTypography::actionTab).font();
        const QString title = OrvaneOutputTitle::actionTitle(action_);
        const double titleWidth = this->titleWidth(font, title);
        constexpr double iconSide = 12; // a 10.5-point symbol
        constexpr double gap = 5;
        const double left = (width() - (iconSide + gap + titleWidth)) / 2;
        const double middle = height() / 2.0;
        // The spinner beside the title repaints eight times a second: the title stays as it is.
        const QRectF titleArea(left - 1, 0, iconSide + gap + titleWidth + 3, height());
        if (titleArea.intersects(event->rect())) {
            TarrowSymbolImage::paint(painter, OrvaneActionGlyphs::symbolName(action_),
                                     QRectF(left, middle - iconSide / 2, iconSide, iconSide), foreground,
                                     TarrowSymbolImage::weightFor(QFont::DemiBold));
            painter.setFont(font);
            painter.setPen(foreground);
            painter.drawText(QRectF(left + iconSide + gap, 0, titleWidth + 1, height()),
                             Qt::AlignVCenter | Qt::AlignLeft, title);
        }

        if (status_ == OrvaneActionTabStatus::failure) {
            constexpr double glyph = 10; // a 9-point symbol
            const QRectF box(width() - statusInset - glyph, middle - glyph / 2, glyph, glyph);
            TarrowSymbolImage::paint(painter, "exclamationmark.circle.fill", box,
                                     OrvaneSystemColors::warning().resolved(values.colorScheme),
                                     TarrowSymbolImage::weightFor(QFont::DemiBold));
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        TarrowEnvironmentButton::resizeEvent(event);
        placeSpinner();
    }

private:
    void placeSpinner() { spinner_->move(width() - statusInset - statusSide, (height() - statusSide) / 2); }

    double titleWidth(const QFont& font, const QString& title)
    {
        if (font != titleWidthFont_) { // also when nothing was measured yet
            titleWidthFont_ = font;
            titleWidth_ = QFontMetricsF(font).horizontalAdvance(title);
        }
        return titleWidth_;
    }

    OrvaneAction action_;
    std::optional<QFont> titleWidthFont_;
    double titleWidth_ = 0;
    OrvaneActionTabStatus status_ = OrvaneActionTabStatus::idle;
    bool isSelected_ = false;
    TarrowAnimatedValue<double> selected_;
    OrvaneSpinner* spinner_;
};

OrvaneActionTabs::OrvaneActionTabs(const OrvaneViewContext& context, Inputs inputs,
                                   std::function<void(OrvaneAction)> onSelect, QWidget* parent)
    : TarrowEnvironmentView(parent), inputs_(std::move(inputs)), onSelect_(std::move(onSelect)),
      renders_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    OrvaneAccessibleView::installFactory();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(stripPadding, stripPadding, stripPadding, stripPadding);
    layout->setSpacing(2);
    for (const OrvaneAction action : EnumCases<OrvaneAction>::values) {
        auto* tab = new OrvaneActionTab(
            context, action,
            [this, action] {
                if (onSelect_) {
                    onSelect_(action);
                }
            },
            this);
        tabs_[std::size_t(action)] = tab;
        layout->addWidget(tab);
    }
    setFixedHeight(tabHeight + 2 * stripPadding);
    renders_.renderNow();
}

OrvaneActionTabs::~OrvaneActionTabs() = default;

void OrvaneActionTabs::setInputs(Inputs inputs)
{
    inputs_ = std::move(inputs);
    renders_.schedule();
}

QWidget* OrvaneActionTabs::tab(OrvaneAction action) const
{
    return tabs_[std::size_t(action)];
}

void OrvaneActionTabs::render()
{
    for (const OrvaneAction action : EnumCases<OrvaneAction>::values) {
        const auto found = inputs_.phases.find(action);
        const OrvaneOutputPhase phase =
            found != inputs_.phases.end() ? found->second : OrvaneOutputPhase{OrvaneOutputPhase::Idle{}};
        tabs_[std::size_t(action)]->render(phase, inputs_.preparingAction == action, inputs_.selection == action,
                                           inputs_.allowsSelection);
    }
}

void OrvaneActionTabs::paintEvent(QPaintEvent* event)
{
    constexpr double radius = 9;
    const auto theme = environment().theme;
    QPainter painter(this);
    const QColor fill = withOpacity(theme.subtleFill, 0.28);
    // A tab's spinner repaints a small square well inside the outline eight times a second:
    // there the background is the fill alone.
    const int corner = int(std::ceil(radius * 1.6)) + 1; // continuous corners bend over more than their radius
    if (rect().adjusted(2, corner, -2, -corner).contains(event->rect())
        || rect().adjusted(corner, 2, -corner, -2).contains(event->rect())) {
        painter.fillRect(event->rect(), fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = tarrowRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(withOpacity(theme.subtleStroke, 0.2), 1));
}
