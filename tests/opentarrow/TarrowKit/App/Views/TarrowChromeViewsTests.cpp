/*
 * Exercises the model, the widgets and the painted pixels of the app's chrome: top bar, module
 * switcher, header glyphs, status banner and action line. A typical test changes a published value
 * on AppState or clicks a button, runs the posted events with settle(), and then reads the model,
 * the computed layout or the widget's geometry. The fixture puts an in-memory preference store in
 * place before it builds the state, so both are new for each test. Tests of movement hand the
 * widget a frame clock over a manual clock, so a transition stands still until the test advances
 * time.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/ModuleSwitcherMenu.h"
#include "TarrowKit/App/Views/Shared/HeaderGlyphButton.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/SettingActionLine.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TarrowKit/App/Views/TarrowTopBarModel.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "fake/InMemoryUserDefaults.h"
#include "fake/ManualClock.h"
#include "ManualTime.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using LeadingState = TarrowTopBarModel::LeadingState;

// Delivers a press and its release straight to the widget, without going through the window
// system, so the widget need not be shown. Both handlers have run by the time this returns. The
// point is in the widget's own coordinates. The release reports no button held, because Qt gives
// the state after the event.
void click(QWidget* widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(widget, &release);
}

// A host's view of a given ideal size.
// A host's item that is a nameless button.
class NamelessButtonItem final : public QPushButton {};

// Lets a test decide what the top bar learns from a trailing item's size hint, and change it
// later. An item of 0 by 0 stands for one that has nothing to show.
class SizedItem final : public QWidget {
public:
    explicit SizedItem(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }
    // Without updateGeometry() the parent would keep the layout it made from the old hint. Qt
    // posts that notice as an event, and to a parent without a QLayout it does so when the parent
    // is visible, so callers show the bar first and run settle() afterwards.
    void setSizeHint(QSize size)
    {
        size_ = size;
        updateGeometry();
    }

private:
    QSize size_;
};

class TarrowChromeViewsTests : public ::testing::Test {
protected:
    // The store has to be installed before AppState is constructed, so that the state finds it
    // from its first access to a preference.
    void SetUp() override
    {
        TarrowPreferenceStorage::install(defaults);
        state = std::make_unique<AppState>();
    }

    // Handles what is already posted and returns. It does not wait for time to pass, so an
    // animation on a manual clock makes no progress here.
    static void settle() { QCoreApplication::processEvents(); }

    // Declared ahead of the state, so it is destroyed after it and is still there during the
    // state's destructor.
    InMemoryUserDefaults defaults;
    std::unique_ptr<AppState> state;
};

TEST_F(TarrowChromeViewsTests, TheLeadingClusterFollowsViewModeCrumbAndSwitcher)
{
    // The crumb is what the state is given, the breadcrumb what the bar should show. In the last
    // row the state holds "Safari" but the model says "Settings", and that text is not framed as a
    // module's crumb is.
    const struct {
        const char* name;
        TarrowViewMode mode;
        std::optional<std::string> crumb;
        bool switcher;
        LeadingState expected;
        std::optional<std::string> breadcrumb;
        bool framed;
    } cases[] = {
        {"root", TarrowViewMode::home, std::nullopt, false, LeadingState::root, std::nullopt, false},
        {"empty crumb is none", TarrowViewMode::home, "", false, LeadingState::root, std::nullopt, false},
        {"root with switcher", TarrowViewMode::home, std::nullopt, true, LeadingState::rootWithSwitcher, std::nullopt,
         false},
        {"crumb", TarrowViewMode::home, "Safari", true, LeadingState::crumb, "Safari", true},
        {"settings hides the crumb", TarrowViewMode::settings, "Safari", false, LeadingState::settings, "Settings",
         false},
    };
    for (const auto& row : cases) {
        state->viewMode = row.mode;
        state->moduleBreadcrumb = row.crumb;
        // The model is a snapshot computed from the state at the moment of the call, so no bar and
        // no settle() are needed between rows.
        const TarrowTopBarModel model =
            TarrowTopBarModel::make(*state, "History", true, row.switcher, TarrowChromeLabels::default_());
        EXPECT_EQ(model.leadingState, row.expected) << row.name;
        EXPECT_EQ(model.breadcrumb, row.breadcrumb) << row.name;
        EXPECT_EQ(model.breadcrumbIsFramed, row.framed) << row.name;
        EXPECT_EQ(model.gearIsActive, row.mode == TarrowViewMode::settings) << row.name;
    }

    // The state still holds the last row's values here: settings mode with the crumb "Safari". The
    // checks that follow depend on neither, since the padlock follows the preference and the gear
    // is turned off by the argument after the empty title.
    TarrowAppearancePreferences preferences = state->appearancePreferences();
    preferences.keepTarrowOpen = true;
    state->replaceAppearancePreferences(preferences);
    const TarrowTopBarModel open = TarrowTopBarModel::make(*state, "", false, false, TarrowChromeLabels::default_());
    EXPECT_EQ(open.padlockSymbol, "lock.fill");
    EXPECT_TRUE(open.padlockIsActive);
    EXPECT_FALSE(open.showsGear);
}

TEST_F(TarrowChromeViewsTests, TheSwitcherChecksTheActiveModuleAndMarksThoseAskingForAttention)
{
    std::vector<std::string> switched;
    // The three modules cover the cases that matter: "a" is active and asks for attention, "b"
    // asks for attention without being active, and "c" does neither.
    TarrowModuleSwitcher switcher{{TarrowModuleDescriptor("a", "Alpha", "house", Qt::red),
                                   TarrowModuleDescriptor("b", "Beta", "text.bubble", Qt::red),
                                   TarrowModuleDescriptor("c", "Gamma", "sparkles", Qt::red)},
                                  "a",
                                  {"a", "b"},
                                  [&](const std::string& id) { switched.push_back(id); }};
    // For the active module the check mark takes the place of its icon and the attention dot is
    // left out. "Beta" keeps its icon and gets the dot appended to its title, so the mark travels
    // as plain menu text.
    const std::vector<TarrowTopBarModel::SwitcherEntry> expected{
        {"a", "Alpha", "checkmark"}, {"b", "Beta  •", "text.bubble"}, {"c", "Gamma", "sparkles"}};
    EXPECT_EQ(TarrowTopBarModel::switcherEntries(switcher), expected);

    // The symbol and title after the switcher are the label's fallback. They are not used yet,
    // because "a" is found among the modules and gives the label "house" and "Alpha".
    ModuleSwitcherMenu menu(switcher, "gearshape", "Home", TarrowResolvedTheme::environmentDefault(), {});
    EXPECT_EQ(menu.labelIcon(), std::optional<std::string>("house"));
    EXPECT_EQ(menu.labelTitle(), "Alpha");
    EXPECT_EQ(menu.toolTip(), "Switch module");
    // The menu is made without a parent, so the test has to own and delete it.
    std::unique_ptr<QMenu> built(menu.makeMenu(nullptr));
    ASSERT_EQ(built->actions().size(), 3);
    built->actions().at(0)->trigger(); // the active module still switches
    EXPECT_EQ(switched, std::vector<std::string>{"a"});

    // No module has this ID, so the label cannot take a module's icon or title and shows the
    // fallback pair given to the constructor.
    switcher.activeID = "missing";
    menu.setSwitcher(switcher);
    EXPECT_EQ(menu.labelIcon(), std::optional<std::string>("gearshape"));
    EXPECT_EQ(menu.labelTitle(), "Home");
}

TEST_F(TarrowChromeViewsTests, AHeaderGlyphIsActiveColourElseFadedPrimaryUnderThePointerElseInactive)
{
    const TarrowEnvironmentValues& environment = TarrowEnvironmentValues::defaults();
    const QColor accent(Qt::red);
    QColor hovered = environment.theme.primaryLabel;
    // The label colour's own alpha is scaled, not replaced: an opaque label becomes 0.92, and one
    // at 0.5 would become 0.46.
    hovered.setAlphaF(hovered.alphaF() * 0.92f);
    // The active colour wins over hovering, which is why the first two calls give the same result.
    // The pointer makes a difference for an inactive glyph alone.
    EXPECT_EQ(HeaderGlyphButton::foreground(true, accent, true, environment), accent);
    EXPECT_EQ(HeaderGlyphButton::foreground(true, accent, false, environment), accent);
    EXPECT_EQ(HeaderGlyphButton::foreground(false, accent, true, environment), hovered);
    EXPECT_EQ(HeaderGlyphButton::foreground(false, accent, false, environment), environment.theme.headerInactiveIcon);

    int clicks = 0;
    HeaderIcon icon("lock.open", false, accent, "Stay expanded after hover", [&] { ++clicks; });
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    EXPECT_TRUE(icon.toolTip().contains("Stay expanded after hover"));
    // No layout sizes a widget without a parent, so its ideal size is applied by hand. That makes
    // (12, 12) the centre of the button.
    icon.resize(24, 24);
    click(&icon, QPointF(12, 12));
    EXPECT_EQ(clicks, 1);
}

TEST_F(TarrowChromeViewsTests, TheHoverOutlineStandsWhollyInsideTheButtonsSquare)
{
    HeaderIcon icon("lock.open", false, Qt::red, "Stay expanded after hover", [] {});
    icon.resize(24, 24);
    // The pointer's arrival is sent as an event, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), QPointF(12, 12));
    QCoreApplication::sendEvent(&icon, &enter);
    // Without the hover state there is no outline to measure, so the pixel checks would mean
    // nothing.
    ASSERT_TRUE(icon.isHovering());
    // The image starts out fully transparent, so the alpha read back later comes from what
    // render() draws.
    QImage drawn(24, 24, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    icon.render(&drawn);

    // Where the edge is straight, its outermost pixels hold the whole outline over the fill.
    const TarrowResolvedTheme& theme = TarrowEnvironmentValues::defaults().theme;
    // A single pixel painted with the fill and then the stroke gives the alpha to expect where the
    // outline covers a pixel completely. The order matters, since the translucent layers are
    // blended over each other. An outline centred on the button's edge would lose its outer half
    // and come out fainter than this.
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.fillRect(0, 0, 1, 1, theme.subtleFill);
        painter.fillRect(0, 0, 1, 1, theme.subtleStroke);
    }
    const QColor outline = expected.pixelColor(0, 0);
    // The four points are the middles of the sides: 12 is half of 24, and 0 and 23 are the first
    // and last pixel. They lie away from the corners, where a rounded outline covers its pixels in
    // part. The tolerance of 3 out of 255 absorbs rounding in the blending.
    for (const QPoint edge : {QPoint(12, 0), QPoint(0, 12), QPoint(12, 23), QPoint(23, 12)}) {
        const QColor seen = drawn.pixelColor(edge);
        EXPECT_NEAR(seen.alpha(), outline.alpha(), 3) << edge.x() << "," << edge.y();
    }
}

TEST_F(TarrowChromeViewsTests, TrailingItemsAreBuiltAnewOnEveryStateChangeSoTheyMayComeLater)
{
    int builds = 0;
    TarrowTopBar::Inputs inputs;
    // The bar calls this for its items and takes ownership of the result. A null result means that
    // there is nothing to place, and the bar then reports no trailing items at all.
    inputs.trailingItems = [&]() -> std::unique_ptr<QWidget> {
        ++builds;
        if (!state->status()) {
            return nullptr;
        }
        return std::make_unique<SizedItem>(QSize(30, 20));
    };
    TarrowTopBar bar(*state, inputs);
    bar.resize(400, 24);
    EXPECT_EQ(bar.trailingItems(), nullptr);

    state->showStatus("Synced", TarrowStatusSeverity::info);
    settle();
    ASSERT_NE(bar.trailingItems(), nullptr) << "an item the host shows later appears";
    // The item was built without a parent. The bar has to adopt it, or it would not appear inside
    // the bar.
    EXPECT_EQ(bar.trailingItems()->parentWidget(), &bar);
    EXPECT_EQ(bar.layout().trailingItems.size(), QSizeF(30, 20));
    // The layout works in fractional coordinates while a widget sits on whole pixels, so the item
    // covers the smallest whole rectangle around its place.
    EXPECT_EQ(bar.trailingItems()->geometry(), bar.layout().trailingItems.toAlignedRect());
    EXPECT_EQ(bar.layout().padlock.left() - bar.layout().trailingItems.right(), 4);
    EXPECT_EQ(bar.layout().gear.right(), 400);

    // The count is taken after the earlier builds, so the last check measures this one change
    // alone. Two builds for one change would throw away an item the host had just made.
    const int before = builds;
    state->status = std::nullopt;
    settle();
    EXPECT_EQ(bar.trailingItems(), nullptr) << "and goes when it hides it";
    EXPECT_EQ(builds, before + 1) << "one build per change";
}

TEST_F(TarrowChromeViewsTests, TrailingItemsThatChangeTheirSizeMoveTheClusterAndEmptyOnesTakeNoRoom)
{
    // Borrowed from the bar, which owns the item and replaces it when the state changes. The
    // pointer stays good here because nothing in this test touches the state after the bars are
    // built.
    SizedItem* item = nullptr;
    TarrowTopBar::Inputs inputs;
    inputs.trailingItems = [&]() -> std::unique_ptr<QWidget> {
        auto made = std::make_unique<SizedItem>(QSize(0, 0));
        item = made.get();
        return made;
    };
    TarrowTopBar bar(*state, inputs);
    // A bar without any items serves as the measure: an empty item must leave the padlock, the
    // gear and the ideal size just where this bar has them.
    TarrowTopBar withoutItems(*state, TarrowTopBar::Inputs{});
    // Both bars are shown because Qt passes a changed size hint on to a visible parent; in a
    // hidden bar the later setSizeHint() calls would not cause a new layout.
    for (TarrowTopBar* each : {&bar, &withoutItems}) {
        each->resize(400, 24);
        each->show();
    }
    settle();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bar.layout().padlock, withoutItems.layout().padlock) << "an empty item takes neither room nor spacing";
    EXPECT_EQ(bar.sizeHint(), withoutItems.sizeHint());

    // The item is now taller than the bar's 24 and still gets its full 26 by 26. With the gap of 4
    // the room it needs comes out of the space to the left of the padlock, so the gear stays put.
    item->setSizeHint(QSize(26, 26));
    settle();
    EXPECT_EQ(bar.layout().trailingItems.size(), QSizeF(26, 26)) << "the bar makes room when the item grows";
    EXPECT_EQ(item->geometry(), bar.layout().trailingItems.toAlignedRect());
    EXPECT_EQ(bar.layout().padlock.left() - bar.layout().trailingItems.right(), 4);
    EXPECT_EQ(bar.layout().gear, withoutItems.layout().gear) << "the item stands before the padlock";

    item->setSizeHint(QSize(0, 0));
    settle();
    EXPECT_EQ(bar.layout().padlock, withoutItems.layout().padlock) << "and gives the room back when it empties";
}

// A screen reader meets the bar's items that show: neither the back affordance hidden at home
// nor a host's item that hides itself while it has nothing to offer.
TEST_F(TarrowChromeViewsTests, ScreenReadersMeetOnlyTheTopBarsItemsThatShow)
{
    QWidget* hostItem = nullptr;
    TarrowTopBar::Inputs inputs;
    inputs.leadingTitle = [](const AppState&) { return std::string("History"); };
    inputs.trailingItems = [&]() -> std::unique_ptr<QWidget> {
        auto item = std::make_unique<NamelessButtonItem>();
        hostItem = item.get();
        return item;
    };
    TarrowTopBar bar(*state, inputs);
    bar.resize(400, 24);
    bar.show();
    settle();
    ASSERT_NE(hostItem, nullptr);
    // The host hides its own widget without any change of the state, so the bar does not build a
    // new item and has to notice the hiding itself.
    hostItem->hide();
    settle();
    // The queries go through the interface a screen reader would use, so they cover what the bar
    // reports about its children and not merely which widgets exist.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&bar);
    QStringList buttons;
    for (int index = 0; index < heard->childCount(); ++index) {
        QAccessibleInterface* item = heard->child(index);
        EXPECT_FALSE(item->state().invisible) << item->text(QAccessible::Name).toStdString();
        // Both roles are gathered because the padlock is announced as a check box and the gear as
        // a button.
        if (item->role() == QAccessible::Button || item->role() == QAccessible::CheckBox) {
            buttons << item->text(QAccessible::Name);
        }
        // Leaving hidden items out changes the numbering of the rest. Looking a child up by index
        // and asking for its index must still agree, or navigation from one item to the next would
        // go astray.
        EXPECT_EQ(heard->indexOfChild(item), index);
    }
    // The order is checked along with the names. If the host's hidden button were still reported,
    // it would add an empty name and with it a stray comma.
    EXPECT_EQ(buttons.join(", ").toStdString(), "Stay expanded after hover, Settings");
}

TEST_F(TarrowChromeViewsTests, TheTopBarPlacesItsClustersAndItsButtonsAct)
{
    // The bar is given the address of this value, so it is declared first and outlives the bar.
    Published<bool> hovered{false};
    int keepOpenToggles = 0;
    TarrowTopBar::Inputs inputs;
    inputs.chromeInteractionAccent = Qt::blue;
    inputs.isHomeIconHovered = &hovered;
    inputs.toggleKeepOpen = [&] { ++keepOpenToggles; };
    inputs.leadingTitle = [](const AppState&) { return std::string("History"); };
    inputs.leadingIcon = "text.alignleft";
    TarrowTopBar bar(*state, inputs);
    bar.resize(520, 24);
    EXPECT_EQ(bar.sizeHint().height(), 24);
    // Measured from the right edge of 520: the gear takes 496 to 520, a gap of 4 follows, and the
    // padlock takes 468 to 492.
    TarrowTopBar::Layout placed = bar.layout();
    EXPECT_EQ(placed.gear.right(), 520);
    EXPECT_EQ(placed.gear.left() - placed.padlock.right(), 4);
    EXPECT_EQ(placed.padlock.size(), QSizeF(24, 24));
    EXPECT_EQ(placed.gear.size(), QSizeF(24, 24));

    // No settings request: the gear toggles the settings and clears the status.
    state->showStatus("Saved", TarrowStatusSeverity::success);
    bar.gear()->click();
    settle();
    EXPECT_EQ(state->viewMode(), TarrowViewMode::settings);
    EXPECT_FALSE(state->status().has_value());
    EXPECT_TRUE(bar.gear()->isActive());
    // The layout is read again because the copy taken earlier describes the bar before the
    // settings opened. The chevron now stands between the leading cluster and the breadcrumb, with
    // 8 on either side.
    placed = bar.layout();
    EXPECT_EQ(placed.chevron.left() - placed.leadingCluster.right(), 8);
    EXPECT_EQ(placed.breadcrumb.left() - placed.chevron.right(), 8);

    // Settings over a crumb: one back returns to the crumb, a second clears it.
    state->moduleBreadcrumb = std::string("A source application with a long name");
    settle();
    EXPECT_EQ(bar.model().breadcrumb, std::optional<std::string>("Settings"));
    bar.backAffordance()->click();
    settle();
    EXPECT_EQ(bar.model().leadingState, LeadingState::crumb);
    // The name is far wider than this, so the crumb is held at 140 and does not grow with its
    // text.
    EXPECT_EQ(bar.layout().breadcrumb.width(), 140);
    bar.backAffordance()->click();
    settle();
    EXPECT_EQ(bar.model().leadingState, LeadingState::root);

    // The bar hands the click to the host's closure and does so directly, so the count can be read
    // without settle().
    bar.padlock()->click();
    EXPECT_EQ(keepOpenToggles, 1);
}

TEST_F(TarrowChromeViewsTests, ThePadlockReplacesItsSymbolWhenKeepOpenFlips)
{
    // The frame clock reads this clock and the bar uses the frame clock, so the three are created
    // in that order and the bar has to go first.
    ManualClock clock;
    TarrowFrameClock frameClock(clock);
    Published<bool> hovered{false};
    TarrowTopBar::Inputs inputs;
    inputs.frameClock = &frameClock;
    inputs.isHomeIconHovered = &hovered;
    // Held by pointer so that the test can end the bar's life before the clocks' own.
    auto bar = std::make_unique<TarrowTopBar>(*state, inputs);
    TarrowAppearancePreferences preferences = state->appearancePreferences();
    preferences.keepTarrowOpen = true;
    state->replaceAppearancePreferences(preferences);
    settle();
    EXPECT_EQ(bar->padlock()->systemName(), "lock.fill");
    EXPECT_TRUE(bar->padlock()->isActive());
    // The symbol's name is already the new one while the picture is still changing, since the
    // manual clock has not moved.
    EXPECT_TRUE(bar->padlock()->isReplacingSymbol());
    // A screen reader hears an on/off toggle, whichever way it is.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(bar->padlock());
    EXPECT_EQ(heard->role(), QAccessible::CheckBox);
    EXPECT_EQ(heard->text(QAccessible::Name), "Stay expanded after hover");
    EXPECT_TRUE(heard->state().checkable);
    EXPECT_TRUE(heard->state().checked);
    // The accessible interface fetched above is used again: it must report the padlock's present
    // state, not the one from when it was asked for.
    preferences.keepTarrowOpen = false;
    state->replaceAppearancePreferences(preferences);
    settle();
    EXPECT_TRUE(heard->state().checkable);
    EXPECT_FALSE(heard->state().checked);
    EXPECT_FALSE(bar->padlock()->isChecked()) << "the preference alone switches it";

    // The hover title and a module's crumb come and go as moving pictures.
    bar->resize(400, 24);
    bar->show();
    state->moduleBreadcrumb = std::string("Notes");
    settle();
    // The transition has begun but cannot finish by itself, because the clock is advanced by the
    // test alone. Half a second in steps is enough to bring it to its end.
    EXPECT_TRUE(bar->isTransitioning());
    advanceInSteps(clock, 0.5);
    EXPECT_FALSE(bar->isTransitioning());
    // Waits the bar's end cancels finish while the clock is there.
    bar.reset();
    // Runs what the bar's destructor left posted, before the clocks go out of scope.
    settle();
}

TEST_F(TarrowChromeViewsTests, AHostSettingsRequestIsCalledInsteadAndWithoutAGearThePadlockIsLast)
{
    int requests = 0;
    TarrowTopBar::Inputs inputs;
    // With this closure set, a click on the gear is the host's affair. The bar must not switch to
    // settings as well, which is why the view mode is still home afterwards.
    inputs.onSettingsRequest = [&] { ++requests; };
    TarrowTopBar bar(*state, inputs);
    bar.resize(400, 24);
    bar.gear()->click();
    settle();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(state->viewMode(), TarrowViewMode::home);

    inputs.showsSettings = false;
    inputs.onSettingsRequest = nullptr;
    TarrowTopBar noGear(*state, inputs);
    noGear.resize(400, 24);
    // The gear is hidden, not absent, so gear() can still be called on a bar without settings. It
    // takes no room: the padlock moves up to the right edge at 400.
    EXPECT_TRUE(noGear.gear()->isHidden());
    EXPECT_EQ(noGear.layout().padlock.right(), 400);
}

TEST_F(TarrowChromeViewsTests, TheIntrinsicBarNeverRunsTheTrailingClusterOverTheLeadingRow)
{
    TarrowTopBar::Inputs inputs;
    inputs.width = TarrowTopBarConfiguration::Width::intrinsic;
    // A crumb makes the leading row long enough to compete with the buttons for the 100 pixels
    // given below.
    state->moduleBreadcrumb = std::string("Crumb");
    settle();
    TarrowTopBar intrinsic(*state, inputs);
    intrinsic.resize(100, 24);
    // When both do not fit, the intrinsic bar keeps the gap of 8 and may let the buttons pass its
    // right edge, so that nothing is drawn over the crumb. The content column below does the
    // opposite and pins the gear to the edge at 100.
    EXPECT_GE(intrinsic.layout().padlock.left(), intrinsic.layout().breadcrumb.right() + 8);

    inputs.width = TarrowTopBarConfiguration::Width::contentColumn;
    TarrowTopBar column(*state, inputs);
    column.resize(100, 24);
    EXPECT_EQ(column.layout().gear.right(), 100);
}

TEST_F(TarrowChromeViewsTests, TheClustersMoveWithTheSurfaceSideInsets)
{
    TarrowHostedContext context([] {}, [] { return nullptr; });
    QWidget surface;
    context.attachTo(&surface);
    // The last of the four values is the right inset: 400 - 10 puts the gear's edge at 390, and
    // the later 40 puts it at 360.
    context.tarrowContentInsets = TarrowContentInsets{0, 0, 10, 10};
    TarrowTopBar::Inputs inputs;
    inputs.width = TarrowTopBarConfiguration::Width::intrinsic;
    // The surface owns the bar as its child. Being placed under the surface is also how the bar
    // comes by the context's insets, since they are not among its inputs.
    auto* bar = new TarrowTopBar(*state, inputs, &surface);
    bar->resize(400, 24);
    surface.show();
    settle();
    // QRect::right() is the last pixel inside the rectangle, one less than the edge, so 1 is added
    // to compare with the width minus the inset.
    EXPECT_EQ(bar->gear()->geometry().right() + 1, 390);

    context.tarrowContentInsets = TarrowContentInsets{0, 0, 30, 40};
    settle();
    EXPECT_EQ(bar->gear()->geometry().right() + 1, 360) << "the buttons follow the new insets";
}

TEST_F(TarrowChromeViewsTests, TheBannerWrapsKeepsItsGlyphAndDismissAtTheTopAndDismissClears)
{
    TarrowTransientStatusBanner banner(*state, TarrowResolvedTheme::environmentDefault());
    EXPECT_EQ(banner.heightForWidth(400), 0);

    // An empty message is still a status and the banner takes up room for it. This differs from
    // the top bar's crumb, where an empty text counts as none.
    state->showStatus("", TarrowStatusSeverity::info);
    const TarrowTransientStatusBanner::Layout empty = banner.layout(400);
    EXPECT_GT(banner.heightForWidth(400), 0);
    EXPECT_EQ(empty.glyph.left(), 10);
    EXPECT_EQ(empty.glyph.top(), 8);
    EXPECT_EQ(empty.dismiss, QRectF(400 - 10 - 18, 7, 18, 18));

    state->showStatus("One line", TarrowStatusSeverity::error);
    const int oneLine = banner.heightForWidth(400);
    std::string longMessage;
    // Sixty words of eight characters are far too long for one line at a width of 400, and the
    // line break added below forces a further line.
    for (int word = 0; word < 60; ++word) {
        longMessage += "message ";
    }
    state->showStatus(longMessage + "\nand a last line", TarrowStatusSeverity::warning);
    const TarrowTransientStatusBanner::Layout wrapped = banner.layout(400);
    EXPECT_GT(banner.heightForWidth(400), oneLine * 2);
    // The glyph and the dismiss button keep the tops they had with an empty message; they are not
    // centred on the taller text. The height is that of the text plus 7 above and 7 below.
    EXPECT_EQ(wrapped.glyph.top(), 8);
    EXPECT_EQ(wrapped.dismiss.top(), 7);
    EXPECT_EQ(wrapped.height, wrapped.message.height() + 14);

    banner.dismissButton()->click();
    EXPECT_FALSE(state->status().has_value());
    EXPECT_EQ(banner.heightForWidth(400), 0);
}

// A status's button sits under its message and is reached before the dismiss button; a click
// takes the status away first and then acts, so that what it shows stays.
TEST_F(TarrowChromeViewsTests, TheBannersButtonSitsUnderTheMessageAndItsClickClearsThenActs)
{
    TarrowTransientStatusBanner banner(*state, TarrowResolvedTheme::environmentDefault());
    // Holds the status as the action found it, which is how the test tells whether the banner
    // cleared it before or after acting.
    std::vector<std::optional<TarrowStatus>> statusAtClick;
    state->status = TarrowStatus{"Files to summarize: a.md.", TarrowStatusSeverity::info,
                                 TarrowStatusButton{"Summarize", [&] {
                                                        // The action first notes the current status and then
                                                        // sets one of its own. Were the banner to clear the
                                                        // status after the action, "Working" would be wiped
                                                        // out at once.
                                                        statusAtClick.push_back(state->status());
                                                        state->showStatus("Working", TarrowStatusSeverity::info);
                                                    }}};
    const TarrowTransientStatusBanner::Layout placed = banner.layout(400);
    EXPECT_EQ(placed.action.left(), placed.message.left());
    EXPECT_GE(placed.action.top(), placed.message.bottom());
    EXPECT_EQ(placed.height, placed.action.bottom() + 7);
    EXPECT_EQ(banner.actionButton()->text(), "Summarize");
    EXPECT_FALSE(banner.actionButton()->isHidden());
    // Qt's focus chain decides where Tab goes next, and it need not match the places on screen, so
    // the order is checked separately.
    EXPECT_EQ(banner.actionButton()->nextInFocusChain(), banner.dismissButton());

    banner.actionButton()->click();
    ASSERT_EQ(statusAtClick.size(), 1u);
    EXPECT_FALSE(statusAtClick[0].has_value());
    // The accessor gives the message of an info status too, so it can be used here to read
    // "Working".
    EXPECT_EQ(state->errorMessage(), "Working");
    EXPECT_TRUE(banner.actionButton()->isHidden()) << "a status without a button shows none";
    EXPECT_TRUE(banner.layout(400).action.isEmpty());
}

// The dismiss button speaks and shows the host's label: the one the environment holds once the
// banner is placed under it, and each one after.
TEST_F(TarrowChromeViewsTests, TheDismissButtonTakesItsTooltipAndNameFromTheHostsLabels)
{
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    TarrowEnvironmentValues values = TarrowEnvironmentValues::defaults();
    values.labels.dismissHelp = "Close this message";
    TarrowEnvironment environment(values);
    environment.attachTo(&column);
    // Built without a parent, so at first the banner has no host environment above it. addWidget()
    // puts it under the column, and from there it finds the labels.
    auto* banner = new TarrowTransientStatusBanner(*state, TarrowResolvedTheme::environmentDefault());
    layout->addWidget(banner);
    settle();
    EXPECT_EQ(banner->dismissButton()->accessibleName(), "Close this message");
    EXPECT_TRUE(banner->dismissButton()->toolTip().contains("Close this message"))
        << banner->dismissButton()->toolTip().toStdString();

    values.labels.dismissHelp = "Hide";
    // Changing the local values has no effect on the banner by itself; assigning them to the
    // environment is what announces the new label.
    environment.values = values;
    settle();
    EXPECT_EQ(banner->dismissButton()->accessibleName(), "Hide");
    EXPECT_TRUE(banner->dismissButton()->toolTip().contains("Hide"));
}

// Whatever follows the state as the back click changes it moves with the chrome's back spring.
TEST_F(TarrowChromeViewsTests, TheBackClickGoesBackInsideTheBackSpring)
{
    Published<bool> hovered{false};
    TarrowTopBar::Inputs inputs;
    inputs.isHomeIconHovered = &hovered;
    TarrowTopBar bar(*state, inputs);
    bar.resize(520, 24);
    std::vector<std::optional<TarrowAnimation>> seen;
    // Each change notes the animation in force at the moment the observers are told. The lambda is
    // generic because the two observed values have different types.
    const auto record = [&](const auto&) { seen.push_back(TarrowTransaction::current()); };
    Subscription mode = state->viewMode.observe(record);
    Subscription crumb = state->moduleBreadcrumb.observe(record);

    state->moduleBreadcrumb = std::string("Source");
    state->viewMode = TarrowViewMode::settings;
    settle();
    // Drops whatever was recorded while the starting point was set up, so that what remains comes
    // from the two clicks.
    seen.clear();
    bar.backAffordance()->click(); // settings → the crumb
    settle();
    bar.backAffordance()->click(); // the crumb → the root
    settle();
    // Each click changes one value: the first the view mode, the second the crumb. That makes two
    // entries with the same spring. A change made outside the transaction would appear as an empty
    // entry.
    const std::vector<std::optional<TarrowAnimation>> expected(2, TarrowAnimation::spring(0.34, 0.85));
    EXPECT_EQ(seen, expected);
}

TEST_F(TarrowChromeViewsTests, TheBannerMovesInFromTheTopAndFadesOutOnTheFrameClock)
{
    ManualClock clock;
    TarrowFrameClock frameClock(clock);
    auto column = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(column.get());
    auto* banner = new TarrowTransientStatusBanner(*state, TarrowResolvedTheme::environmentDefault());
    // The clock is handed over before the first status arrives, so the very first appearance
    // already runs on manual time.
    banner->animateWith(frameClock);
    layout->addWidget(banner);
    column->resize(400, 200);
    column->show();
    EXPECT_TRUE(banner->isHidden());

    state->showStatus("Saved.", TarrowStatusSeverity::success);
    // Read without settle(): the banner reacts to the status while showStatus() is still running.
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->isTransitioning());
    advanceInSteps(clock, 1.0);
    EXPECT_FALSE(banner->isTransitioning());

    // Another status replaces the text in place.
    state->showStatus("Saved again.", TarrowStatusSeverity::success);
    EXPECT_FALSE(banner->isTransitioning());

    state->status = std::nullopt;
    // The widget is hidden at once, so it no longer takes part in the layout, while the fading
    // picture goes on until the clock has moved far enough.
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(banner->isTransitioning());
    advanceInSteps(clock, 1.0);
    EXPECT_FALSE(banner->isTransitioning());
    // Waits the banner's end cancels finish while the clock is there.
    column.reset();
    settle();
}

TEST_F(TarrowChromeViewsTests, TheActionLineTurnsAccentUnderThePointerAndCutsItsDetailAfterTwoLines)
{
    int runs = 0;
    // A thousand characters, far more than two lines of 300 can hold, so the cut is certain to
    // happen.
    const QString detail = QString("word ").repeated(200);
    SettingActionLine line("pin", "Keep the panel open", detail, Qt::green, [&] { ++runs; });
    // The height depends on how the detail wraps, so it is asked for at the width the line will
    // have.
    line.resize(300, line.heightForWidth(300));
    const TarrowEnvironmentValues& environment = TarrowEnvironmentValues::defaults();
    EXPECT_EQ(line.iconColor(), environment.theme.headerInactiveIcon);
    EXPECT_EQ(line.titleColor(), environment.theme.primaryLabel);
    QEnterEvent enter(QPointF(290, 5), QPointF(290, 5), QPointF(290, 5));
    QCoreApplication::sendEvent(&line, &enter);
    EXPECT_EQ(line.iconColor(), QColor(Qt::green));
    EXPECT_EQ(line.titleColor(), QColor(Qt::green));

    const SettingActionLine::Layout placed = line.layout(300);
    // The next check looks at the last line, so the number of lines has to be settled first.
    ASSERT_EQ(placed.detailLines.size(), 2);
    EXPECT_TRUE(placed.detailLines.back().endsWith(QChar(0x2026)));
    EXPECT_EQ(placed.title.left(), 18 + 10);
    EXPECT_EQ(placed.title.top(), 4);
    EXPECT_EQ(placed.detail.top() - placed.title.bottom(), 2);

    // The empty space right of the text and the padding take the click.
    click(&line, QPointF(295, 1));
    EXPECT_EQ(runs, 1);
}

} // namespace
