/*
 * Tests how the module routers build and replace the views a module supplies. A configuration
 * holds builder functions; the routers run them for the active module, and the tests tell the
 * results apart by object name, by pointer and by a count of home builds. Changes go in through
 * AppState or ModuleHost, settle runs the pending events, and the views are then read again. The
 * later tests drive the expanded view, the compact host and the content column directly, without a
 * router.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/Modules/TarrowModuleStorage.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/Views/Compact/TarrowCompactHost.h"
#include "TarrowKit/App/Views/Layout/TarrowContentColumnRow.h"
#include "TarrowKit/App/Views/Layout/TarrowExpandedView.h"
#include "TarrowKit/App/Views/ModuleRouterAttachedAccessoryView.h"
#include "TarrowKit/App/Views/ModuleRouterCompactView.h"
#include "TarrowKit/App/Views/ModuleRouterExpandedView.h"
#include "TarrowKit/App/Views/ModuleSwitcherMenu.h"
#include "TarrowKit/App/Views/Shared/HeaderGlyphButton.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "fake/InMemoryUserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A host view that records where it was built.
class Probe final : public QWidget {
public:
    explicit Probe(std::string name) { setObjectName(QString::fromStdString(name)); }
};

// The environment fields a view sees from environments above it, as bits.
unsigned fieldsSeen(const QWidget* view)
{
    // Joins the field bits of the environments in the chain, so a field supplied at two levels
    // counts once.
    unsigned fields = 0;
    for (const TarrowEnvironment* environment : TarrowEnvironment::chain(view)) {
        fields |= environment->fields();
    }
    return fields;
}

Probe* probeIn(QWidget* root, const QString& name)
{
    return root->findChild<Probe*>(name);
}

class ModuleRouterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The defaults have to be installed before a test creates an AppState, so that its
        // preferences start from an empty in-memory store and not from what a person has saved.
        TarrowPreferenceStorage::install(defaults);
        TarrowModuleStorage::install({});
    }
    // Puts the module storage back to its empty setting, as it is installed for the whole process
    // and would otherwise carry over to the next test.
    void TearDown() override { TarrowModuleStorage::install({}); }

    // Makes a configuration whose home builder counts its runs under the given id; the compact and
    // accessory builders are not counted. The count goes up when the builder runs and not when the
    // configuration is made, which lets a test tell a published configuration from a built view.
    // The builder keeps a pointer to the fixture, so it must not run after the fixture is gone.
    TarrowConfiguration configurationOf(const std::string& id)
    {
        TarrowConfiguration configuration;
        configuration.home = [this, id] {
            ++homeBuilds[id];
            return std::make_unique<Probe>("home");
        };
        configuration.compactLeading = [] { return std::make_unique<Probe>("compact"); };
        configuration.setAttachedAccessory(TarrowAttachedAccessoryStyle::standard(),
                                           [] { return std::make_unique<Probe>("accessory"); });
        return configuration;
    }

    // Registers "first" and "second" in that order, and the tests rely on "first" being active at
    // the start. The titles made here, "first name" and "second name", are the ones the menu test
    // compares.
    std::unique_ptr<ModuleHost> makeHost(TarrowModuleSwitcherPlacement placement)
    {
        TarrowHostConfiguration host;
        host.moduleSwitcherPlacement = placement;
        for (const std::string id : {"first", "second"}) {
            host.registerModule(TarrowModuleDescriptor(id, id + " name", "star", Qt::red, std::nullopt,
                                                       TarrowModuleDescriptor::BackgroundPolicy::unloadOnSwitchAway),
                                [this, id] { return configurationOf(id); });
        }
        return std::make_unique<ModuleHost>(host.makeRegistry());
    }

    static void settle() { QApplication::processEvents(); }

    InMemoryUserDefaults defaults;
    // Home builds by module id. Reading an id that has not been built yet adds it with 0, so a
    // check for zero needs no special case.
    std::map<std::string, int> homeBuilds;
    int hides = 0;
};

TEST_F(ModuleRouterTest, EachAreaSeesExactlyItsEnvironment)
{
    ModuleHost host(configurationOf("only"));
    AppState state;
    ModuleRouterExpandedView expanded(host, state, {});
    ModuleRouterCompactView compact(host, state, ModuleRouterCompactView::Slot::leading);
    ModuleRouterAttachedAccessoryView accessory(host, state);

    using F = TarrowEnvironment;
    // The masks are compared for equality, so an area fails for a field too many as well as for
    // one missing: the compact slot must not see appServices, and the accessory must not see
    // metrics.
    const struct {
        const char* area;
        QWidget* view;
        unsigned fields;
    } cases[] = {
        {"expanded", probeIn(&expanded, "home"), F::allFields},
        {"compact", probeIn(&compact, "compact"), F::appState | F::theme | F::fontDesign | F::metrics | F::typography},
        {"accessory", probeIn(&accessory, "accessory"), F::appState | F::appServices | F::theme},
    };
    for (const auto& area : cases) {
        ASSERT_NE(area.view, nullptr) << area.area;
        EXPECT_EQ(fieldsSeen(area.view), area.fields) << area.area;
        const TarrowEnvironmentValues seen = TarrowEnvironmentValues::of(area.view);
        EXPECT_EQ(seen.appState, &state) << area.area;
        EXPECT_EQ(seen.theme, host.configuration().theme(state)) << area.area;
    }
    EXPECT_EQ(TarrowEnvironmentValues::of(cases[2].view).appServices, host.activeServices());
}

TEST_F(ModuleRouterTest, BuildersRunOncePerConfigurationAndASwitchBuildsAFreshView)
{
    const auto host = makeHost(TarrowModuleSwitcherPlacement::leadingCluster);
    AppState state;
    ModuleRouterExpandedView router(*host, state, {});
    ModuleRouterCompactView compact(*host, state, ModuleRouterCompactView::Slot::leading);
    EXPECT_EQ(homeBuilds["first"], 1);
    TarrowExpandedView* first = router.expandedView();
    QWidget* firstCompact = probeIn(&compact, "compact");

    state.showStatus("Copied", TarrowStatusSeverity::info);
    state.showSettings();
    state.showHome();
    settle();
    EXPECT_EQ(homeBuilds["first"], 1) << "state changes rebuild nothing";
    EXPECT_EQ(router.expandedView(), first);

    // Marks the old view, so the check for false below can tell a new view from the old one used
    // again.
    first->isHomeIconHovered() = true;
    ASSERT_TRUE(host->switchModule("second"));
    settle();
    EXPECT_NE(router.expandedView(), first);
    EXPECT_FALSE(router.expandedView()->isHomeIconHovered().value()) << "a new module starts afresh";
    EXPECT_EQ(homeBuilds["second"], 1) << "id and configuration published together build once";
    EXPECT_EQ(homeBuilds["first"], 1);
    EXPECT_NE(probeIn(&compact, "compact"), firstCompact);

    // Assigns the configuration it already has. Publishing is what counts, not a difference in
    // content, so "second" is built a second time.
    host->configuration = host->configuration();
    settle();
    EXPECT_EQ(homeBuilds["second"], 2) << "a published configuration builds anew";
}

// Put off, the view is built once: by the work handed out, from the configuration of that
// moment, or earlier by whatever asks for it first, and then not again by the work.
TEST_F(ModuleRouterTest, AViewPutOffIsBuiltOnceWhenItsWorkRunsOrWhenFirstAskedFor)
{
    const struct {
        const char* asks;
        std::function<void(ModuleRouterExpandedView&)> ask;
    } cases[] = {
        {"nothing", {}},
        {"its size", [](ModuleRouterExpandedView& router) { router.sizeHint(); }},
        {"its height for a width", [](ModuleRouterExpandedView& router) { router.heightForWidth(400); }},
        {"the view", [](ModuleRouterExpandedView& router) { router.expandedView(); }},
    };
    for (const auto& asked : cases) {
        homeBuilds.clear();
        const auto host = makeHost(TarrowModuleSwitcherPlacement::leadingCluster);
        AppState state;
        std::vector<std::function<void()>> later;
        // The last argument receives the build as a function in place of having it run at once.
        // The test keeps it in later and calls it itself while the router is still alive.
        ModuleRouterExpandedView router(*host, state, {}, nullptr, nullptr, nullptr, nullptr,
                                        [&later](std::function<void()> build) { later.push_back(std::move(build)); });
        ASSERT_EQ(later.size(), 1u) << asked.asks;
        EXPECT_EQ(homeBuilds["first"], 0) << asked.asks;

        // Switching before the work runs shows which configuration it uses: "first" was active
        // when the work was handed out, but "second" is the one built, and "first" stays at 0
        // throughout.
        ASSERT_TRUE(host->switchModule("second"));
        host->requestAttention("first");
        settle();
        EXPECT_EQ(homeBuilds["second"], 0) << asked.asks << ": a new configuration alone builds nothing";
        if (asked.ask) {
            asked.ask(router);
            EXPECT_EQ(homeBuilds["second"], 1) << asked.asks;
        }
        // Runs the work in each row, also where a question has already caused the build; the count
        // must then stay at 1.
        later.front()();
        EXPECT_EQ(homeBuilds["first"], 0) << asked.asks;
        EXPECT_EQ(homeBuilds["second"], 1) << asked.asks;
        ASSERT_NE(router.expandedView(), nullptr) << asked.asks;
        // A view built late must be as complete as one built at once: it has the module switcher,
        // and the router's size hint agrees with its height for that width.
        EXPECT_NE(router.expandedView()->topBar()->switcherMenu(), nullptr) << asked.asks;
        EXPECT_EQ(router.sizeHint().height(), router.heightForWidth(router.sizeHint().width())) << asked.asks;
    }
}

TEST_F(ModuleRouterTest, TheTopBarHasASwitcherOnlyForSeveralModulesInTheLeadingCluster)
{
    for (const auto placement : {TarrowModuleSwitcherPlacement::leadingCluster, TarrowModuleSwitcherPlacement::menuBar,
                                 TarrowModuleSwitcherPlacement::none}) {
        const auto host = makeHost(placement);
        AppState state;
        ModuleRouterExpandedView router(*host, state, {});
        EXPECT_EQ(router.expandedView()->topBar()->switcherMenu() != nullptr,
                  placement == TarrowModuleSwitcherPlacement::leadingCluster)
            << static_cast<int>(placement);
    }
    ModuleHost single(configurationOf("only"));
    AppState state;
    ModuleRouterExpandedView router(single, state, {});
    EXPECT_EQ(router.expandedView()->topBar()->switcherMenu(), nullptr);
}

TEST_F(ModuleRouterTest, AttentionAloneMarksTheModuleMenuWithoutBuildingAnew)
{
    const auto host = makeHost(TarrowModuleSwitcherPlacement::leadingCluster);
    AppState state;
    ModuleRouterExpandedView router(*host, state, {});
    TarrowExpandedView* built = router.expandedView();
    ModuleSwitcherMenu* menu = built->topBar()->switcherMenu();
    ASSERT_NE(menu, nullptr);
    // Reads the entry texts in menu order. The test makes a new menu for each reading, so a change
    // of attention is looked for in the next menu and not in one already made.
    auto titles = [](QMenu* open) {
        std::vector<std::string> result;
        for (const QAction* action : open->actions()) {
            result.push_back(action->text().toStdString());
        }
        return result;
    };
    std::unique_ptr<QMenu> openBefore(menu->makeMenu(nullptr));
    EXPECT_EQ(titles(openBefore.get()), (std::vector<std::string>{"first name", "second name"}));

    host->requestAttention("second");
    settle();
    EXPECT_EQ(router.expandedView(), built) << "attention builds nothing anew";
    EXPECT_EQ(homeBuilds["first"], 1);
    std::unique_ptr<QMenu> openAfter(menu->makeMenu(nullptr));
    // Attention adds two spaces and a bullet to the title of that module alone; clearing it brings
    // back the plain title.
    EXPECT_EQ(titles(openAfter.get()), (std::vector<std::string>{"first name", "second name  •"}));

    host->clearAttention("second");
    settle();
    std::unique_ptr<QMenu> cleared(menu->makeMenu(nullptr));
    EXPECT_EQ(titles(cleared.get()), (std::vector<std::string>{"first name", "second name"}));
}

TEST_F(ModuleRouterTest, TheColumnIsItsWidthPlusTheEdgePaddingOnBothSides)
{
    // The padding is 8 on a side: a width of 600 gives 600 + 2 * 8 = 616, and the 536 expected
    // with no width set leaves a default of 520.
    for (const auto& [width, expected] : {std::pair<std::optional<double>, int>{std::nullopt, 536}, {600.0, 616}}) {
        TarrowConfiguration configuration = configurationOf("only");
        configuration.expandedWidth = width;
        ModuleHost host(configuration);
        AppState state;
        ModuleRouterExpandedView router(host, state, {});
        EXPECT_EQ(router.sizeHint().width(), expected);
        EXPECT_EQ(router.sizeHint().height(), router.heightForWidth(expected));
        state.showSettings();
        settle();
        EXPECT_EQ(router.sizeHint().width(), expected) << "settings mode keeps the width";
    }
}

class ExpandedViewTest : public ModuleRouterTest {
protected:
    // Fills in just the hide callback and the home builder; a test adds what else it needs. The
    // callback points to the fixture, so the view must not outlive it, which a local of the test
    // body cannot.
    TarrowExpandedView::Inputs inputs()
    {
        TarrowExpandedView::Inputs inputs;
        inputs.hide = [this] { ++hides; };
        inputs.home = [] { return std::make_unique<Probe>("home"); };
        return inputs;
    }
};

TEST_F(ExpandedViewTest, EscapeFromInsideTheColumnHidesOnce)
{
    AppState state;
    TarrowExpandedView view(state, inputs());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the home surface and not to the view. Qt passes a key press that a widget
    // ignores on to its parents, and the view has to catch it on that way, once. The letter sent
    // next takes the same way and must not hide anything.
    QApplication::sendEvent(view.homeSurface(), &escape);
    EXPECT_EQ(hides, 1);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(view.homeSurface(), &other);
    EXPECT_EQ(hides, 1);
}

// Opened from the keyboard, the panel's focus goes where the person goes on: the banner's button
// when it offers one, else the home's first control.
TEST_F(ExpandedViewTest, TheKeyboardEntersAtTheBannersButtonElseAtTheHomesFirstControl)
{
    AppState state;
    TarrowExpandedView::Inputs in = inputs();
    in.home = [] {
        auto home = std::make_unique<Probe>("home");
        (new QPushButton("First", home.get()))->setObjectName("first control");
        return home;
    };
    TarrowExpandedView view(state, std::move(in));
    view.resize(520, 400);
    view.show();
    view.activateWindow();
    // focusWidget is null while no window of the application is active, so the view is shown and
    // made active before focus is asked for.
    QApplication::setActiveWindow(&view);
    settle();

    view.giveKeyboardEntryFocus();
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "first control");

    // The home's button is still there, so this shows that the banner's button goes before it.
    // Events run first, so that the banner can be up when focus is given.
    state.status = TarrowStatus{"Files to summarize: notes.md.", TarrowStatusSeverity::info,
                                TarrowStatusButton{"Summarize", [] {}}};
    settle();
    view.giveKeyboardEntryFocus();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), view.banner()->actionButton());
}

TEST_F(ExpandedViewTest, TheSurfaceFollowsTheViewModeWhereSettingsAreShown)
{
    const struct {
        const char* name;
        bool showsSettings;
        bool hasSettings;
        const char* expected;
    } cases[] = {
        {"module settings", true, true, "settings"},
        {"no settings view: the built-in settings", true, false, "opentarrow.settings"},
        {"settings not shown", false, true, "home"},
    };
    for (const auto& row : cases) {
        AppState state;
        TarrowExpandedView::Inputs in = inputs();
        in.topBar.showsSettings = row.showsSettings;
        if (row.hasSettings) {
            in.settings = [] { return std::make_unique<Probe>("settings"); };
        }
        TarrowExpandedView view(state, std::move(in));
        state.showSettings();
        settle();
        EXPECT_EQ(view.currentSurface()->objectName().toStdString(), row.expected) << row.name;
        // isHidden reads the widget's own flag, so it works here although the view itself is not
        // shown; isVisible would be false.
        EXPECT_EQ(view.currentSurface()->isHidden(), false) << row.name;
        state.showHome();
        settle();
        EXPECT_EQ(view.currentSurface(), view.homeSurface()) << row.name;
    }
}

TEST_F(ExpandedViewTest, ThePaletteAndTheTopBarFollowTheChromePaletteAndTheAccent)
{
    AppState state;
    TarrowExpandedView view(state, inputs());
    for (const auto& [palette, dark] :
         {std::pair{TarrowChromePalette::light, false}, {TarrowChromePalette::dark, true}}) {
        TarrowAppearancePreferences preferences = state.appearancePreferences();
        preferences.chromePalette = palette;
        preferences.accentPreset = dark ? TarrowAccentPreset::red : TarrowAccentPreset::teal;
        state.replaceAppearancePreferences(preferences);
        settle();
        const TarrowEnvironmentValues seen = TarrowEnvironmentValues::of(view.homeSurface());
        EXPECT_EQ(seen.colorScheme, dark ? TarrowAppearance::dark : TarrowAppearance::light);
        const QPalette colors = view.homeSurface()->palette();
        EXPECT_EQ(colors.color(QPalette::Window).lightness() < 128, dark);
        EXPECT_EQ(colors.color(QPalette::Active, QPalette::Highlight), seen.theme.accent);
        for (HeaderGlyphButton* button :
             {static_cast<HeaderGlyphButton*>(view.topBar()->padlock()),
              static_cast<HeaderGlyphButton*>(view.topBar()->gear()), view.topBar()->backAffordance()}) {
            EXPECT_EQ(button->activeColor(), seen.theme.accent) << "the bar's accent follows the theme";
        }
        // Goes through the palette roles and compares the two groups, so that the panel looks the
        // same while its window is not the active one.
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            EXPECT_EQ(colors.brush(QPalette::Inactive, colorRole), colors.brush(QPalette::Active, colorRole)) << role;
        }
    }
}

TEST_F(ExpandedViewTest, TheContentColumnFollowsTheSurfaceSideInsetsAsTheyChange)
{
    TarrowHostedContext context([] {}, [] { return nullptr; });
    // These widgets live on the stack, and some become parents of others. They are declared before
    // view, so view is destroyed first and leaves its parent instead of being deleted by it; area
    // goes before surface and elsewhere for the same reason.
    QWidget elsewhere;
    QWidget surface;
    QWidget area(&surface);
    context.attachTo(&surface);
    // The four values are top, bottom, leading and trailing, as the last test in the file shows.
    // The edge padding of 8 comes off the sides: 20 - 8 = 12 and 14 - 8 = 6. With the later insets
    // 30 - 8 = 22, while 4 - 8 would be negative and is held at 0.
    context.tarrowContentInsets = TarrowContentInsets{20, 12, 20, 14};
    AppState state;
    TarrowExpandedView view(state, inputs());
    auto sideMargins = [&view] {
        const QMargins margins = view.topBar()->parentWidget()->layout()->contentsMargins();
        return std::pair{margins.left(), margins.right()};
    };
    EXPECT_EQ(sideMargins(), (std::pair{0, 0})) << "outside a surface";

    // No events are run after the move: the margins must be right as soon as setParent returns.
    view.setParent(&area);
    EXPECT_EQ(sideMargins(), (std::pair{12, 6})) << "moved into the surface: reduced by the edge padding";
    context.tarrowContentInsets = TarrowContentInsets{20, 12, 30, 4};
    EXPECT_EQ(sideMargins(), (std::pair{22, 0})) << "the surface's new insets, never negative";
    EXPECT_EQ(TarrowHostedContext::contentInsets(view.homeSurface()).leading, 0) << "the rows need no side insets";

    // Moves the widget between the view and the surface. The view's own parent stays the same, so
    // it has to notice a change further up.
    area.setParent(&elsewhere);
    EXPECT_EQ(sideMargins(), (std::pair{0, 0})) << "an ancestor left the surface";
}

TEST_F(ExpandedViewTest, TheCompactHostResolvesTheThemeAgainAfterEveryStateChange)
{
    AppState state;
    TarrowCompactHost host(state, &TarrowResolvedTheme::live, std::make_unique<Probe>("compact"));
    const QColor before = TarrowEnvironmentValues::of(host.content()).theme.accent;
    TarrowAppearancePreferences preferences = state.appearancePreferences();
    preferences.accentPreset = TarrowAccentPreset::red;
    state.replaceAppearancePreferences(preferences);
    settle();
    EXPECT_EQ(TarrowEnvironmentValues::of(host.content()).theme, TarrowResolvedTheme::live(state));
    // Shows that the preference did change the accent, so the equality above compares a new theme
    // and not the first one.
    EXPECT_NE(TarrowEnvironmentValues::of(host.content()).theme.accent, before);
}

TEST(TarrowContentColumnRow, PadsBySideInsetsTheGivenTopAndTheBottomOnlyWhenAsked)
{
    // The four insets differ, so a swapped side shows. The top margin is the 2 passed in and not
    // the 5 from the insets, and the bottom is 7 when asked for and 0 otherwise.
    const TarrowContentInsets insets{5, 7, 3, 4};
    for (const bool includeBottom : {true, false}) {
        const auto row =
            tarrowContentColumnRow(std::make_unique<QWidget>(), insets, Qt::AlignLeading, 2, includeBottom);
        EXPECT_EQ(row->layout()->contentsMargins(), QMargins(3, 2, 4, includeBottom ? 7 : 0));
    }
}

} // namespace
