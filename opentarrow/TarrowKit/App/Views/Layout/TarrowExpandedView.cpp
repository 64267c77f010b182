/*
 * Builds the expanded panel as a column with an optional top bar and banner over a group that
 * shows one surface at a time, home or settings. The constructor attaches the environment before
 * it makes the views that read it. Changes of the app state end in refresh(), which passes theme,
 * scheme and palette on, and a change of view mode goes through showSurface() first. wanted()
 * picks the surface and current_ remembers the one that is up. Home is made once and kept, while
 * built-in settings are dropped each time they leave.
 */
#include "TarrowExpandedView.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Views/Settings/SettingsView.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TarrowSurface/TarrowContentInsetsObserver.h"
#include "TarrowSurface/TarrowHostedContext.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// Rounds to the nearest whole point, where a plain cast would cut off: 12.6 gives 13, not 12.
int points(double value)
{
    return static_cast<int>(std::lround(value));
}

TarrowAppearance schemeFor(const AppState& appState)
{
    return appState.appearancePreferences().effectiveColorScheme(TarrowSystemAppearance::shared().colorScheme());
}

} // namespace

TarrowExpandedView::TarrowExpandedView(AppState& appState, Inputs inputs, QWidget* parent)
    : QWidget(parent), appState_(appState), inputs_(std::move(inputs))
{
    // Filled in before the first use below, so this constructor and refresh() can call
    // inputs_.theme without testing it.
    if (!inputs_.theme) {
        inputs_.theme = &TarrowResolvedTheme::live;
    }
    TarrowEnvironmentValues values;
    values.labels = inputs_.labels;
    values.metrics = inputs_.metrics;
    values.motion = inputs_.motion;
    values.typography = inputs_.typography;
    values.appServices = inputs_.services ? inputs_.services : AppServices::environmentDefault();
    values.appState = &appState_;
    values.theme = inputs_.theme(appState_);
    values.fontDesign = values.theme.fontDesign;
    values.colorScheme = schemeFor(appState_);
    environment_ =
        std::make_unique<TarrowEnvironment>(values, TarrowEnvironment::allFields & ~TarrowEnvironment::branding);
    environment_->attachTo(this);

    const double padding = inputs_.metrics.edgePadding;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(points(padding), points(padding), points(padding), points(padding));
    outer->setSizeConstraint(QLayout::SetDefaultConstraint);
    column_ = new QWidget;
    column_->setFixedWidth(points(inputs_.width));
    outer->addWidget(column_);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(points(inputs_.metrics.expandedColumnSpacing));

    const bool contentColumn = inputs_.topBar.width == TarrowTopBarConfiguration::Width::contentColumn;
    // The outer layout already applies the padding, so it is taken off the insets the column's
    // views see. In the content column form applySideInsets() turns the sides into margins of the
    // column, so they are zeroed here, or the views would add them a second time.
    TarrowHostedContext::overrideContentInsets(column_,
                                               [padding, contentColumn](const TarrowContentInsets& outerInsets) {
                                                   TarrowContentInsets reduced = outerInsets.reducingBy(padding);
                                                   if (contentColumn) {
                                                       reduced.leading = 0;
                                                       reduced.trailing = 0;
                                                   }
                                                   return reduced;
                                               });

    if (inputs_.topBar.showsTopBar) {
        TarrowTopBar::Inputs bar;
        bar.chromeInteractionAccent = values.theme.accent;
        // The bar keeps a pointer to this view's member. It stays good because the destructor
        // deletes the column, with the bar in it, before the members go.
        bar.isHomeIconHovered = &isHomeIconHovered_;
        bar.toggleKeepOpen = inputs_.toggleKeepOpen;
        bar.leadingTitle = inputs_.topBar.leadingTitle;
        bar.leadingIcon = inputs_.topBar.leadingIcon;
        bar.showsSettings = inputs_.topBar.showsSettings;
        bar.onSettingsRequest = inputs_.topBar.onSettingsRequest;
        bar.trailingItems = inputs_.topBar.trailingItems;
        bar.width = inputs_.topBar.width;
        bar.moduleSwitcher = inputs_.moduleSwitcher;
        bar.frameClock = inputs_.frameClock;
        bar.clock = inputs_.clock;
        topBar_ = new TarrowTopBar(appState_, std::move(bar));
        if (contentColumn) {
            column->addWidget(topBar_);
        } else {
            column->addWidget(topBar_, 0, Qt::AlignHCenter);
        }
        // Nested in the top bar's branch: without a top bar there is no banner, whatever this
        // setting says. topBar_ and banner_ can both be null, hence the tests wherever they are
        // used.
        if (inputs_.topBar.showsStatusBanner) {
            banner_ = new TarrowTransientStatusBanner(appState_, values.theme);
            if (inputs_.frameClock) {
                banner_->animateWith(*inputs_.frameClock);
            }
            column->addWidget(banner_);
        }
    }

    group_ = new QWidget;
    auto* group = new QVBoxLayout(group_);
    group->setContentsMargins(0, 0, 0, 0);
    column->addWidget(group_);
    std::unique_ptr<QWidget> home = inputs_.home ? inputs_.home() : nullptr;
    // An empty widget stands in when there is no home factory or it returns null, so home_ can be
    // used without a test.
    home_ = home ? home.release() : new QWidget;
    group->addWidget(home_);
    current_ = home_;
    // current_ is home_ by now, so this either swaps at once to settings, if the app state is
    // already in that mode, or just runs the first refresh(), which sets the column's palette.
    showSurface(false);

    subscriptions_.push_back(appState_.viewMode.observe([this](TarrowViewMode) {
        isHomeIconHovered_ = false;
        // Told before the mode holds its new value: swap once it does.
        QMetaObject::invokeMethod(
            this, [this] { showSurface(true); }, Qt::QueuedConnection);
    }));
    subscriptions_.push_back(appState_.observeWillChange([this] { scheduleRefresh(); }));
    subscriptions_.push_back(TarrowSystemAppearance::shared().changes().sink([this](const auto&) { refresh(); }));
    // The surface's side insets change with the screen and the panel's form: follow them.
    insetsObserver_ =
        new TarrowContentInsetsObserver(this, [this](const TarrowContentInsets& outer) { applySideInsets(outer); });
    // Applies the insets as they stand now, so the column starts out right without waiting for a
    // change.
    applySideInsets(insetsObserver_->insets());
}

TarrowExpandedView::~TarrowExpandedView()
{
    // The order matters: first stop the callbacks that would reach into this view, then the
    // observer that sets the column's margins, then delete the column. Left to Qt, the children
    // would go in ~QWidget, after environment_ and the other members are destroyed.
    subscriptions_.clear();
    delete insetsObserver_;
    // The views go before the environment they see.
    delete column_;
}

QPalette TarrowExpandedView::chromePalette(bool dark, const QColor& accent)
{
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    const QColor window = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf5, 0xf5, 0xf5);
    const QColor base = dark ? QColor(0x2a, 0x2a, 0x2a) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3a) : QColor(0xe6, 0xe6, 0xe6);
    // The bevel shades derive from the button colour by percentages: the dark scheme's brightness
    // of 58 becomes about 75 with lighter(130) and about 36 with darker(160).
    QPalette palette(text, button, button.lighter(130), button.darker(160), button.darker(120), text,
                     QColor(255, 255, 255), base, window);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    QColor placeholder = text;
    placeholder.setAlphaF(0.5);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    // Controls inside the panel always draw as active, whether or not its window is.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Inactive, colorRole, palette.brush(QPalette::Active, colorRole));
    }
    return palette;
}

QSize TarrowExpandedView::sizeHint() const
{
    // The column's width plus the padding on both sides: 400 with a padding of 12 gives 424.
    const int width = points(inputs_.width + 2 * inputs_.metrics.edgePadding);
    return {width, heightForWidth(width)};
}

int TarrowExpandedView::heightForWidth(int width) const
{
    // If nothing in the layout trades height for width, its plain hint is the answer and `width`
    // has no effect.
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
}

bool TarrowExpandedView::event(QEvent* event)
{
    // Done at each show because window() depends on where the view has been placed by then; in the
    // constructor it could still be the view itself.
    if (event->type() == QEvent::Show) {
        // An inactive window shows no tooltips otherwise, and the panel is rarely active.
        window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && settingsAreBuiltIn_ && settings_) {
        // The panel compacted or hid with the built-in settings up: the settings mode stays, but
        // the surface starts again, built now for the next time the panel shows it.
        const bool shown = current_ == settings_;
        // Clears settings_ and, if they were up, current_, which is why `shown` is worked out
        // first. Hides that come from the window system, such as minimising, are spontaneous and
        // do not get here.
        dropBuiltInSettings();
        if (shown) {
            // With settings_ now empty, wanted() makes new settings if the mode still asks for
            // them and gives home otherwise. New settings come back hidden, so show() is needed
            // for them to appear along with the panel.
            current_ = wanted();
            current_->show();
        }
    }
    return QWidget::event(event);
}

namespace {

// The first control inside `container` that Tab stops at, in the window's focus order.
QWidget* firstTabStopIn(QWidget* container)
{
    if (container == nullptr) {
        return nullptr;
    }
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // container and has to skip widgets outside it.
    for (QWidget* widget = container->nextInFocusChain(); widget != container; widget = widget->nextInFocusChain()) {
        // isVisibleTo() ignores whether the container itself is on screen, so a stop is found even
        // before the panel shows. The mask is compared in full because TabFocus shares its bits
        // with stronger policies.
        if (container->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && widget->isVisibleTo(container) && widget->isEnabled()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

void TarrowExpandedView::giveKeyboardEntryFocus()
{
    QWidget* entry = nullptr;
    // A status that offers a button comes first, so the keyboard starts at the action it asks for.
    if (const std::optional<TarrowStatus> status = appState_.status(); status && status->button && banner_) {
        entry = banner_->actionButton();
    }
    // The first hit wins: the surface that is up, then the whole column, which adds the top bar.
    // current_ may be null; the search then finds nothing there.
    for (QWidget* container : {current_, column_}) {
        entry = entry ? entry : firstTabStopIn(container);
    }
    // Ends an earlier wait, so at most one widget is watched for its Show event.
    if (pendingKeyboardEntry_) {
        pendingKeyboardEntry_->removeEventFilter(this);
    }
    pendingKeyboardEntry_ = nullptr;
    if (entry == nullptr) {
        return;
    }
    // Focus is given at once only if the entry is on screen; otherwise eventFilter() gives it when
    // the entry shows.
    if (entry->isVisible()) {
        TarrowKeyboardFocus::give(*entry);
        return;
    }
    pendingKeyboardEntry_ = entry;
    entry->installEventFilter(this);
}

bool TarrowExpandedView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pendingKeyboardEntry_ && event->type() == QEvent::Show) {
        QWidget* entry = std::exchange(pendingKeyboardEntry_, nullptr);
        entry->removeEventFilter(this);
        // Unless the person went on into the column meanwhile.
        if (QWidget* focused = window()->focusWidget(); focused == nullptr || !isAncestorOf(focused)) {
            TarrowKeyboardFocus::give(*entry);
        }
    }
    // The base filter stops nothing, so the Show event still reaches the widget.
    return QWidget::eventFilter(watched, event);
}

void TarrowExpandedView::keyPressEvent(QKeyEvent* event)
{
    // Arrives here only if the focused control left the key alone. It is accepted even without a
    // hide callback, so plain Escape goes no further up; with a modifier it is handled as usual.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (inputs_.hide) {
            inputs_.hide();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// Queued, so the refresh reads the state after the change it was told of. The flag folds a burst
// into one: three changes in one turn of the event loop queue a single refresh().
void TarrowExpandedView::scheduleRefresh()
{
    if (!refreshPending_) {
        refreshPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    }
}

void TarrowExpandedView::refresh()
{
    // Cleared first, so a change made while the refresh runs can queue another one.
    refreshPending_ = false;
    TarrowEnvironmentValues values = environment_->values.value();
    values.theme = inputs_.theme(appState_);
    values.fontDesign = values.theme.fontDesign;
    values.colorScheme = schemeFor(appState_);
    // Published only if something differs, which spares the views that watch the environment a
    // needless update.
    if (!(values == environment_->values.value())) {
        environment_->values = values;
    }
    if (banner_) {
        banner_->setTheme(values.theme);
    }
    if (topBar_) {
        topBar_->setChromeInteractionAccent(values.theme.accent);
    }
    const QPalette palette = chromePalette(values.colorScheme == TarrowAppearance::dark, values.theme.accent);
    // A new palette makes Qt notify the widgets under the column, so an equal one is not set
    // again.
    if (palette != column_->palette()) {
        column_->setPalette(palette);
    }
}

void TarrowExpandedView::setModuleSwitcher(const TarrowModuleSwitcher& switcher)
{
    inputs_.moduleSwitcher = switcher;
    if (topBar_) {
        topBar_->setModuleSwitcher(switcher);
    }
}

void TarrowExpandedView::applySideInsets(const TarrowContentInsets& outer)
{
    if (inputs_.topBar.width != TarrowTopBarConfiguration::Width::contentColumn) {
        return;
    }
    // The outer layout already adds the edge padding, so only the rest becomes margin: an inset of
    // 40 with a padding of 12 leaves 28.
    const TarrowContentInsets reduced = outer.reducingBy(inputs_.metrics.edgePadding);
    column_->layout()->setContentsMargins(points(reduced.leading), 0, points(reduced.trailing), 0);
}

QWidget* TarrowExpandedView::wanted()
{
    // Without settings in the top bar's configuration the view stays at home, even if the app
    // state is in settings mode.
    if (!inputs_.topBar.showsSettings || appState_.viewMode() != TarrowViewMode::settings) {
        return home_;
    }
    if (!settings_) {
        settings_ = makeSettings();
        // Hidden before it joins the layout, so it takes no room there and does not appear until
        // the caller shows it.
        settings_->hide();
        group_->layout()->addWidget(settings_);
    }
    return settings_;
}

QWidget* TarrowExpandedView::makeSettings()
{
    // Remembered for later: built-in settings are dropped when they leave, while a widget from the
    // host's factory is kept and shown again.
    settingsAreBuiltIn_ = !inputs_.settings;
    if (!settingsAreBuiltIn_) {
        std::unique_ptr<QWidget> settings = inputs_.settings();
        return settings ? settings.release() : new QWidget;
    }
    SettingsView::Inputs settings;
    settings.hostSections = inputs_.settingsSections;
    settings.configuration = inputs_.builtInSettings;
    settings.onToggleKeepOpen = inputs_.toggleKeepOpen;
    settings.onResetAllSettings = inputs_.resetAllSettings;
    settings.screens = inputs_.screens;
    settings.displayIdentities = inputs_.displayIdentities;
    settings.frameClock = inputs_.frameClock;
    settings.clock = inputs_.clock;
    return new SettingsView(appState_, std::move(settings));
}

// Needs settings_ to be set, which both callers check. It can leave current_ null, so a caller
// that drops the surface on show must choose another at once.
void TarrowExpandedView::dropBuiltInSettings()
{
    QWidget* settings = std::exchange(settings_, nullptr);
    if (current_ == settings) {
        current_ = nullptr;
    }
    settings->hide();
    group_->layout()->removeWidget(settings);
    // Later: this may run while the panel hides the views around it.
    settings->deleteLater();
}

void TarrowExpandedView::showSurface(bool animate)
{
    QWidget* next = wanted();
    // There is nothing to swap, but theme and palette are still brought up to date.
    if (next == current_) {
        refresh();
        return;
    }
    QWidget* leaving = current_;
    current_ = next;
    const bool toSettings = next != home_;
    const double distance = group_->width();
    // Without a frame clock the swap is immediate, even when animation is asked for.
    if (animate && inputs_.frameClock) {
        if (!transition_) {
            transition_ = new TarrowSnapshotTransition(*inputs_.frameClock, group_);
        }
        // Settings comes in from the trailing edge and leaves towards the leading one; home
        // the other way round.
        const double leavingOffset = toSettings ? -distance : distance;
        // In a group 400 wide, going to settings sends the old view to -400 while the new one
        // starts at +400; going home swaps the signs. The old view is handed over while it still
        // shows and the new one once it does, so keep the order of these four calls.
        transition_->remove(leaving, TarrowSnapshotTransition::Look{0, QPointF(leavingOffset, 0)},
                            inputs_.motion.viewModeChange);
        leaving->hide();
        next->show();
        transition_->insert(next, TarrowSnapshotTransition::Look{0, QPointF(-leavingOffset, 0)},
                            inputs_.motion.viewModeChange);
    } else {
        leaving->hide();
        next->show();
    }
    // By now the settings are hidden and current_ names the next surface, so dropping them leaves
    // current_ alone. The next visit builds them anew.
    if (leaving == settings_ && settingsAreBuiltIn_) {
        dropBuiltInSettings();
    }
    refresh();
}
