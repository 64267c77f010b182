/*
 * Runs a one-row bar whose buttons, menu and moving texts are child widgets, while the root title,
 * the chevron and an unframed crumb are painted directly. A change of the app state or of the
 * hover flag queues one rebuild, which makes a new model, pushes it into the children, computes
 * the layout and then shows or hides the moving texts. The same width helpers feed the layout and
 * the size hint. Hiding a child also removes it from what screen readers meet, so both the layout
 * step and the text step end by comparing the visible items with the last known ones.
 */
#include "TarrowKit/App/Views/TarrowTopBar.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/ModuleSwitcherMenu.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/StaticHeaderIcon.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowContentInsetsObserver.h"
#include "TarrowSurface/TarrowHostedContext.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// A line of the bar's text: the hover title, or a module's crumb in its fixed frame, elided and
// fading out over the frame's right half.
class TopBarText final : public TarrowEnvironmentView {
public:
    // Starts hidden, so that updateTransients takes the first showing as an arrival. Mouse events
    // pass through to what lies beneath.
    TopBarText(bool faded, QWidget* parent) : TarrowEnvironmentView(parent), faded_(faded)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    const QString& text() const { return text_; }
    void setText(const QString& text)
    {
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        const QFont font = values.typography.topBarLabel.font(values.fontDesign);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        const QColor color = values.theme.secondaryLabel;
        const QRectF frame = rect();
        // Plain text is not elided here: computeLayout sizes the hover title's frame from the text
        // itself.
        if (!faded_) {
            painter.setPen(color);
            painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
            return;
        }
        // The gradient serves as the pen's brush and so colours the glyphs: in a frame 100 wide
        // the text is solid up to 50 and fully transparent at 100. An ellipsis at the right edge
        // therefore fades too.
        QLinearGradient fade(frame.left(), 0, frame.right(), 0);
        fade.setColorAt(0, color);
        fade.setColorAt(0.5, color);
        fade.setColorAt(1, withOpacity(color, 0));
        painter.setPen(QPen(QBrush(fade), 1));
        painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text_, Qt::ElideRight, frame.width()));
    }

private:
    bool faded_;
    QString text_;
};

namespace {

// The bar as screen readers meet it: a group of its items that are not hidden.
class TarrowTopBarAccessible final : public QAccessibleWidget {
public:
    explicit TarrowTopBarAccessible(TarrowTopBar* bar) : QAccessibleWidget(bar) {}

    // The items are gathered anew on each query, so an index holds only until an item is shown,
    // hidden or replaced.
    int childCount() const override { return static_cast<int>(bar()->accessibleItems().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList items = bar()->accessibleItems();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A null child gives -1, and so does an object that is not among the visible items.
        return child != nullptr ? static_cast<int>(bar()->accessibleItems().indexOf(child->object())) : -1;
    }

private:
    TarrowTopBar* bar() const { return static_cast<TarrowTopBar*>(widget()); }
};

// Qt offers objects of other kinds to an installed factory as well; the null result leaves those
// to the other factories.
QAccessibleInterface* makeTopBarInterface(const QString&, QObject* object)
{
    if (auto* bar = dynamic_cast<TarrowTopBar*>(object)) {
        return new TarrowTopBarAccessible(bar);
    }
    return nullptr;
}

} // namespace

TarrowTopBar::TarrowTopBar(AppState& appState, Inputs inputs, QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), inputs_(std::move(inputs))
{
    // The static's initialiser runs once per process, so building several bars installs the
    // factory a single time.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(makeTopBarInterface);
        return true;
    }();
    (void)accessibleFactoryInstalled;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The title function is called without a check below and in rebuild, and calling an empty
    // std::function throws, so the default has to be in place first.
    if (!inputs_.leadingTitle) {
        inputs_.leadingTitle = TarrowTopBarConfiguration::default_().leadingTitle;
    }
    const TarrowEnvironmentValues values = environment();

    // The motion is looked up at the click, not captured here, so a later change of environment
    // applies.
    const auto back = [this] {
        TarrowTransaction::with(environment().motion.leadingClusterBack, [this] { appState_.navigateBack(); });
    };
    back_ = new HeaderGlyphButton(
        false, inputs_.chromeInteractionAccent, QString(), back,
        [this](QPainter& painter, const QRectF& square, const QColor& color) {
            const TarrowEnvironmentValues values = environment();
            if (inputs_.leadingIcon) {
                TarrowSymbolImage::paint(painter, *inputs_.leadingIcon, square.center(), values.typography.headerIcon,
                                         color);
            } else {
                values.branding.paintMark(painter, square, values.metrics.brandMarkSize,
                                          values.metrics.brandMarkStrokeWidth, color);
            }
        },
        this);
    // Hovering only writes the flag. The observer registered below then queues the rebuild that
    // shows or hides the title beside the button.
    back_->setHoverHandler([this](bool hovering) {
        if (inputs_.isHomeIconHovered) {
            *inputs_.isHomeIconHovered = hovering;
        }
    });
    padlock_ = new HeaderIcon(
        "lock.open", false, inputs_.chromeInteractionAccent, QString::fromStdString(values.labels.keepOpenHelp),
        [this] {
            if (inputs_.toggleKeepOpen) {
                inputs_.toggleKeepOpen();
            }
        },
        this);
    padlock_->setAccessibleToggle(false);
    if (inputs_.frameClock) {
        padlock_->animateSymbolChanges(*inputs_.frameClock);
    }
    gear_ = new HeaderIcon(
        "gearshape", false, inputs_.chromeInteractionAccent, QString::fromStdString(values.labels.settingsHelp),
        [this] { settingsAction(); }, this);
    // Whether there is a menu is settled here for the bar's lifetime; setModuleSwitcher only
    // updates an existing one.
    if (inputs_.moduleSwitcher) {
        switcher_ = new ModuleSwitcherMenu(*inputs_.moduleSwitcher, inputs_.leadingIcon,
                                           inputs_.leadingTitle(appState_), values.theme, values.branding, this);
        if (inputs_.clock) {
            switcher_->keepPanelExpandedWhileOpen(*inputs_.clock);
        }
    }
    if (inputs_.leadingIcon) {
        rootIcon_ = new StaticHeaderIcon(*inputs_.leadingIcon, this);
    }
    // The stale flag starts out false, so the rebuild at the end of the constructor would not
    // build these items.
    rebuildTrailingItems();

    hoverTitle_ = new TopBarText(false, this);
    crumb_ = new TopBarText(true, this);
    // Without a frame clock there is no transition, and the hover title and crumb appear and
    // vanish at once.
    if (inputs_.frameClock) {
        transition_ = new TarrowSnapshotTransition(*inputs_.frameClock, this);
    }

    // Fields are told before they hold their new values: rebuild once they do.
    auto scheduleRebuild = [this] {
        // The flag folds all notices that arrive before the queued call runs into one rebuild.
        if (!rebuildPending_) {
            rebuildPending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        }
    };
    subscriptions_.push_back(appState_.observeWillChange([this, scheduleRebuild] {
        trailingItemsStale_ = true;
        scheduleRebuild();
    }));
    if (inputs_.isHomeIconHovered) {
        // Unlike the state observer, this one leaves the trailing items' stale flag alone, so
        // moving the pointer over the back button does not replace the host's widgets.
        subscriptions_.push_back(inputs_.isHomeIconHovered->observe([scheduleRebuild](bool) { scheduleRebuild(); }));
    }
    // The clusters stand inside the surface's side insets, which change with the screen.
    new TarrowContentInsetsObserver(this, [this](const TarrowContentInsets&) {
        // The layout reads the insets the surface holds, which it does once this turn is over.
        QMetaObject::invokeMethod(
            this,
            [this] {
                relayout();
                update();
            },
            Qt::QueuedConnection);
    });
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues& values) {
        if (switcher_) {
            switcher_->setTheme(values.theme);
        }
    });
    // Run directly rather than queued, so that the model and layout are filled in before anyone
    // asks for a size or paints.
    rebuild();
}

TarrowTopBar::~TarrowTopBar()
{
    // The children outlive this part of the bar: hiding them as the widget ends tells no one.
    subscriptions_.clear();
    // The base class deletes the children after this class's members are gone, so a late hover
    // notice would use inputs_ after its end.
    back_->setHoverHandler(nullptr);
}

void TarrowTopBar::setChromeInteractionAccent(const QColor& accent)
{
    if (inputs_.chromeInteractionAccent == accent) {
        return;
    }
    // The stored colour has to change as well, because rebuild sets the back button's colour from
    // it again.
    inputs_.chromeInteractionAccent = accent;
    back_->setActiveColor(accent);
    padlock_->setActiveColor(accent);
    gear_->setActiveColor(accent);
}

void TarrowTopBar::setModuleSwitcher(const TarrowModuleSwitcher& switcher)
{
    if (!switcher_) {
        return;
    }
    inputs_.moduleSwitcher = switcher;
    switcher_->setSwitcher(switcher);
    // The menu's size hint sets the width of the leading cluster while the menu shows, so new
    // modules can move what follows it.
    relayout();
    update();
}

void TarrowTopBar::rebuildTrailingItems()
{
    trailingItemsStale_ = false;
    if (!inputs_.trailingItems) {
        return;
    }
    if (trailingItems_) {
        // It may be in the middle of handling the event that changed the state.
        trailingItems_->hide();
        // Until the deferred deletion runs, the old widget is still among the bar's children;
        // being hidden is what keeps it out of accessibleItems.
        trailingItems_->deleteLater();
        trailingItems_ = nullptr;
    }
    // The builder's result is released from its smart pointer and belongs to the bar once it is
    // parented. A null result leaves the bar without trailing items.
    trailingItems_ = inputs_.trailingItems().release();
    if (trailingItems_) {
        trailingItems_->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown again.
        trailingItems_->show();
    }
}

void TarrowTopBar::rebuild()
{
    // Cleared first, so that a change made while rebuilding queues another run. The order below
    // matters: the trailing items must exist before relayout measures them, the model must be new
    // before anything is placed, and updateTransients reads the rectangles that relayout stores.
    rebuildPending_ = false;
    if (trailingItemsStale_) {
        rebuildTrailingItems();
    }
    const TarrowEnvironmentValues values = environment();
    model_ = TarrowTopBarModel::make(appState_, inputs_.leadingTitle(appState_), inputs_.showsSettings,
                                     inputs_.moduleSwitcher.has_value(), values.labels);
    const QString title = QString::fromStdString(model_.title);
    back_->setHelp(title);
    back_->setActiveColor(inputs_.chromeInteractionAccent);
    padlock_->setSystemName(model_.padlockSymbol);
    padlock_->setActive(model_.padlockIsActive);
    padlock_->setAccessibleToggle(model_.padlockIsActive);
    padlock_->setHelp(QString::fromStdString(values.labels.keepOpenHelp));
    gear_->setActive(model_.gearIsActive);
    gear_->setHelp(QString::fromStdString(values.labels.settingsHelp));
    relayout();
    updateTransients();
    update();
}

bool TarrowTopBar::isTransitioning() const
{
    return transition_ && transition_->isRunning();
}

void TarrowTopBar::updateTransients()
{
    const TarrowChromeMotion motion = environment().motion;
    using Look = TarrowSnapshotTransition::Look;
    auto leave = [this](TopBarText* text, Look look, const TarrowAnimation& animation) {
        // A text that is already hidden has nothing to leave, so repeated rebuilds start no second
        // exit.
        if (text->isHidden()) {
            return;
        }
        if (transition_) {
            transition_->remove(text, look, animation);
        }
        text->hide();
    };
    auto arrive = [this](TopBarText* text, const QRectF& frame, Look look, const TarrowAnimation& animation) {
        text->setGeometry(frame.toAlignedRect());
        // Only a text that was hidden gets an entrance; one already on show just takes its new
        // frame.
        const bool wasHidden = text->isHidden();
        text->show();
        if (wasHidden && transition_) {
            transition_->insert(text, look, animation);
        }
    };

    // The hover title comes from 6 points to its left and goes 4 points to the left.
    const QString title = QString::fromStdString(model_.title);
    // computeLayout fills this rectangle only while the back button is hovered away from home. It
    // adds 1 to the title's width, so even an empty title gives a frame that is not empty.
    if (layout_.hoverTitle.isEmpty()) {
        leave(hoverTitle_, Look{0, QPointF(-4, 0)}, motion.leadingClusterHover);
    } else {
        hoverTitle_->setText(title);
        arrive(hoverTitle_, layout_.hoverTitle, Look{0, QPointF(-6, 0)}, motion.leadingClusterHover);
    }

    // A module's crumb moves 4 points to the left on its way in and out; a new crumb replaces it.
    const QString crumb = model_.breadcrumbIsFramed ? QString::fromStdString(*model_.breadcrumb) : QString();
    // One widget serves every crumb. Going from "A" to "B" hides it with the exit of "A", so
    // arrive below finds it hidden and plays an entrance for "B". With no framed crumb the text
    // compared is empty, so only the exit runs.
    if (!crumb_->isHidden() && crumb_->text() != crumb) {
        leave(crumb_, Look{0, QPointF(-4, 0)}, motion.breadcrumb);
    }
    if (!crumb.isEmpty()) {
        crumb_->setText(crumb);
        arrive(crumb_, layout_.breadcrumb, Look{0, QPointF(-4, 0)}, motion.breadcrumb);
    }
    followAccessibleItems();
}

QWidgetList TarrowTopBar::accessibleItems() const
{
    QWidgetList items;
    // Items come in the order of the bar's child list. isHidden asks for the item's own state, so
    // items still count while the bar itself is off screen; child windows such as popups are left
    // out.
    for (QObject* child : children()) {
        auto* item = qobject_cast<QWidget*>(child);
        if (item != nullptr && !item->isWindow() && !item->isHidden()) {
            items << item;
        }
    }
    return items;
}

void TarrowTopBar::followAccessibleItems()
{
    QWidgetList items = accessibleItems();
    if (items == announcedItems_) {
        return;
    }
    // The list is stored even when accessibility is inactive, so the next comparison starts from
    // the current items. Its pointers are only compared, never followed, so they may name widgets
    // that have since been deleted.
    announcedItems_ = std::move(items);
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void TarrowTopBar::settingsAction()
{
    // A host callback replaces the built-in switch entirely: neither the view mode nor the status
    // is touched here.
    if (inputs_.onSettingsRequest) {
        inputs_.onSettingsRequest();
        return;
    }
    // Settings goes to home and every other mode goes to settings, so leaving settings does not
    // return to a module that was open before. The status is cleared either way.
    appState_.viewMode =
        appState_.viewMode() == TarrowViewMode::settings ? TarrowViewMode::home : TarrowViewMode::settings;
    appState_.status = std::nullopt;
}

double TarrowTopBar::leadingClusterWidth() const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const double titleWidth = QFontMetricsF(values.typography.topBarLabel.font(values.fontDesign))
                                  .horizontalAdvance(QString::fromStdString(model_.title));
    // With icon 24, spacing 6 and title 50, the root state is 80 wide; the settings and crumb
    // states are 24 wide, or 80 while the back button is hovered.
    switch (model_.leadingState) {
    case TarrowTopBarModel::LeadingState::root: {
        const double icon = inputs_.leadingIcon ? metrics.headerIconSize : metrics.brandMarkSize;
        return icon + metrics.leadingClusterSpacing + titleWidth;
    }
    // The model is told of a switcher only when inputs_ holds one, and the constructor made the
    // menu in just that case, so the pointer is set here.
    case TarrowTopBarModel::LeadingState::rootWithSwitcher: return switcher_->sizeHint().width();
    case TarrowTopBarModel::LeadingState::settings:
    case TarrowTopBarModel::LeadingState::crumb: {
        const bool hovered = inputs_.isHomeIconHovered && (*inputs_.isHomeIconHovered)();
        return metrics.headerIconSize + (hovered ? metrics.leadingClusterSpacing + titleWidth : 0);
    }
    }
    return 0;
}

bool TarrowTopBar::takesTrailingItemsRoom() const
{
    // Items that are empty take no room and no spacing.
    return trailingItems_ != nullptr && trailingItems_->sizeHint().width() > 0;
}

double TarrowTopBar::trailingClusterWidth() const
{
    const TarrowChromeMetrics metrics = environment().metrics;
    // The padlock is always counted. With icons of 24, spacing 8 and host items 40 wide, the sum
    // is 24 + 32 + 48 = 104.
    double width = metrics.headerIconSize;
    if (model_.showsGear) {
        width += metrics.trailingClusterSpacing + metrics.headerIconSize;
    }
    if (takesTrailingItemsRoom()) {
        width += trailingItems_->sizeHint().width() + metrics.trailingClusterSpacing;
    }
    return width;
}

TarrowTopBar::Layout TarrowTopBar::computeLayout(double barWidth) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const TarrowContentInsets insets = TarrowHostedContext::contentInsets(this);
    const double barHeight = metrics.topBarHeight;
    const double middle = barHeight / 2;
    const double iconSide = metrics.headerIconSize;
    auto centredSquare = [&](double x, double side) { return QRectF(x, middle - side / 2, side, side); };
    const QFontMetricsF labelMetrics(values.typography.topBarLabel.font(values.fontDesign));
    const double titleWidth = labelMetrics.horizontalAdvance(QString::fromStdString(model_.title));

    Layout placed;
    const double left = insets.leading;
    placed.leadingCluster = QRectF(left, 0, leadingClusterWidth(), barHeight);
    if (model_.leadingState == TarrowTopBarModel::LeadingState::root) {
        const double icon = inputs_.leadingIcon ? iconSide : metrics.brandMarkSize;
        // The extra point is slack over the measured advance, so rounding does not cut the last
        // glyph.
        placed.rootTitle = QRectF(left + icon + metrics.leadingClusterSpacing, 0, titleWidth + 1, barHeight);
    } else if (!model_.isAtRoot() && inputs_.isHomeIconHovered && (*inputs_.isHomeIconHovered)()) {
        // In every other case the rectangle stays empty, which updateTransients takes as the sign
        // to remove the title.
        placed.hoverTitle = QRectF(left + iconSide + metrics.leadingClusterSpacing, 0, titleWidth + 1, barHeight);
    }
    double leadingEnd = placed.leadingCluster.right();
    if (model_.breadcrumb) {
        const double chevronSide = TarrowSymbolImage::glyphSize(values.typography.breadcrumbChevron);
        placed.chevron = centredSquare(leadingEnd + metrics.topBarItemSpacing, chevronSide);
        // A framed crumb takes the fixed width whatever its length and is elided inside it; an
        // unframed one gets its full measured width.
        const double crumbWidth = model_.breadcrumbIsFramed
                                      ? metrics.breadcrumbMaxWidth
                                      : labelMetrics.horizontalAdvance(QString::fromStdString(*model_.breadcrumb)) + 1;
        placed.breadcrumb = QRectF(placed.chevron.right() + metrics.topBarItemSpacing, 0, crumbWidth, barHeight);
        leadingEnd = placed.breadcrumb.right();
    }

    // In a bar 400 wide with a trailing inset of 12 and a cluster of 56, x is 332. If the leading
    // row ends at 340 and the item spacing is 8, the intrinsic width moves x to 348, while the
    // content-column width keeps 332 and lets the two overlap.
    double x = barWidth - insets.trailing - trailingClusterWidth();
    if (inputs_.width == TarrowTopBarConfiguration::Width::intrinsic) {
        x = std::max(x, leadingEnd + metrics.topBarItemSpacing);
    }
    // Items, padlock and gear follow each other with the same spacings that trailingClusterWidth
    // adds up; the two must change together, or the cluster no longer ends at the trailing inset.
    if (takesTrailingItemsRoom()) {
        const QSize itemsSize = trailingItems_->sizeHint();
        placed.trailingItems = QRectF(x, middle - itemsSize.height() / 2.0, itemsSize.width(), itemsSize.height());
        x += itemsSize.width() + metrics.trailingClusterSpacing;
    }
    placed.padlock = centredSquare(x, iconSide);
    if (model_.showsGear) {
        placed.gear = centredSquare(placed.padlock.right() + metrics.trailingClusterSpacing, iconSide);
    }
    return placed;
}

void TarrowTopBar::relayout()
{
    layout_ = computeLayout(width());
    // The back button and the root icon share this square. Its top comes from the padlock, which
    // has the same side and is centred in the bar's height.
    const QRect square = QRectF(layout_.leadingCluster.left(), layout_.padlock.top(),
                                environment().metrics.headerIconSize, environment().metrics.headerIconSize)
                             .toAlignedRect();
    back_->setVisible(!model_.isAtRoot());
    back_->setGeometry(square);
    if (switcher_) {
        switcher_->setVisible(model_.leadingState == TarrowTopBarModel::LeadingState::rootWithSwitcher);
        switcher_->setGeometry(layout_.leadingCluster.toAlignedRect());
    }
    if (rootIcon_) {
        rootIcon_->setVisible(model_.leadingState == TarrowTopBarModel::LeadingState::root);
        rootIcon_->setGeometry(square);
    }
    if (trailingItems_) {
        trailingItems_->setGeometry(layout_.trailingItems.toAlignedRect());
    }
    padlock_->setGeometry(layout_.padlock.toAlignedRect());
    gear_->setVisible(model_.showsGear);
    gear_->setGeometry(layout_.gear.toAlignedRect());
    // Hidden texts are skipped because updateTransients sets their frame when it shows them.
    if (!hoverTitle_->isHidden()) {
        hoverTitle_->setGeometry(layout_.hoverTitle.toAlignedRect());
    }
    if (!crumb_->isHidden()) {
        crumb_->setGeometry(layout_.breadcrumb.toAlignedRect());
    }
    // Tells the parent's layout that the size hint may have changed with the model or the items.
    updateGeometry();
    followAccessibleItems();
}

QSize TarrowTopBar::sizeHint() const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const TarrowContentInsets insets = TarrowHostedContext::contentInsets(this);
    double leading = insets.leading + leadingClusterWidth();
    if (model_.breadcrumb) {
        // Adds two gaps, the chevron and the crumb. Only the crumb's width is taken from the
        // layout, and that does not depend on the bar width passed in, so the hint does not feed
        // on the current size.
        leading += 2 * metrics.topBarItemSpacing + TarrowSymbolImage::glyphSize(values.typography.breadcrumbChevron)
                   + computeLayout(width()).breadcrumb.width();
    }
    // At this width the intrinsic layout just fits: insets of 12, a leading cluster of 80, spacing
    // 8 and a trailing cluster of 56 give 168, and 168 - 12 - 56 = 100 is also 12 + 80 + 8.
    const double width = leading + metrics.topBarItemSpacing + trailingClusterWidth() + insets.trailing;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.topBarHeight))};
}

QSize TarrowTopBar::minimumSizeHint() const
{
    const QSize ideal = sizeHint();
    if (inputs_.width == TarrowTopBarConfiguration::Width::intrinsic) {
        return ideal;
    }
    // With the content-column width the bar may shrink to nothing sideways, since the trailing
    // cluster is allowed to cover the leading row.
    return {0, ideal.height()};
}

void TarrowTopBar::resizeEvent(QResizeEvent*)
{
    relayout();
}

bool TarrowTopBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Only a framed crumb can be elided, so only it offers its full text. The conversion from
        // plain text escapes markup, so a name such as "<b>" shows as typed.
        if (model_.breadcrumbIsFramed && model_.breadcrumb && layout_.breadcrumb.contains(help->pos())) {
            QToolTip::showText(
                help->globalPos(),
                Qt::convertFromPlainText(QString::fromStdString(*model_.breadcrumb), Qt::WhiteSpaceNormal), this,
                layout_.breadcrumb.toAlignedRect());
        } else {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer it to the parent widget, even though true is
            // returned.
            event->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Show) {
        relayout();
    }
    // The host's trailing items changed their size.
    if (event->type() == QEvent::LayoutRequest) {
        // Qt posts this request when a child's size hint changes; new item widths move the whole
        // trailing cluster.
        relayout();
        update();
    }
    return TarrowEnvironmentView::event(event);
}

void TarrowTopBar::paintLeadingTitle(QPainter& painter, const QRectF& rect) const
{
    const TarrowEnvironmentValues values = environment();
    painter.setFont(values.typography.topBarLabel.font(values.fontDesign));
    painter.setPen(values.theme.secondaryLabel);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(model_.title));
}

void TarrowTopBar::paintChevron(QPainter& painter) const
{
    const TarrowEnvironmentValues values = environment();
    TarrowSymbolImage::paint(painter, "chevron.right", layout_.chevron.center(), values.typography.breadcrumbChevron,
                             values.theme.quaternaryLabel);
    // The caller makes sure there is a breadcrumb before this is reached. A framed one is drawn by
    // its own child widget.
    if (!model_.breadcrumbIsFramed) {
        // The settings crumb has no frame, fade or transition of its own.
        painter.setFont(values.typography.topBarLabel.font(values.fontDesign));
        painter.setPen(values.theme.secondaryLabel);
        painter.drawText(layout_.breadcrumb, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(*model_.breadcrumb));
    }
}

void TarrowTopBar::paintEvent(QPaintEvent*)
{
    // Computed again so that the painted parts and the tooltip's hit area follow the current
    // environment and insets; the children keep their geometry from the last relayout.
    layout_ = computeLayout(width());
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (model_.leadingState == TarrowTopBarModel::LeadingState::root) {
        // With a leading icon the child widget rootIcon_ draws it, so only the brand mark is
        // painted here.
        if (!inputs_.leadingIcon) {
            const QRectF frame(layout_.leadingCluster.left(), (metrics.topBarHeight - metrics.brandMarkSize) / 2,
                               metrics.brandMarkSize, metrics.brandMarkSize);
            values.branding.paintMark(painter, frame, metrics.brandMarkSize, metrics.brandMarkStrokeWidth,
                                      withOpacity(values.theme.secondaryLabel, metrics.brandMarkOpacity));
        }
        paintLeadingTitle(painter, layout_.rootTitle);
    }
    if (model_.breadcrumb) {
        paintChevron(painter);
    }
}
