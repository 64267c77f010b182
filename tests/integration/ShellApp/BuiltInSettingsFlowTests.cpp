// The shell's built-in settings as a person uses them, in process on a private X server with
// openbox: the gear opens the surface with only "Appearance" open; "Display" opens and the
// panel grows; "Reset preferences…" asks in a box above the panel that keeps it expanded while
// the pointer is on it, and Escape changes nothing; a swatch recolours the chrome; "Preview
// status banner" goes home with the error banner; and settings shown again start with only
// "Appearance" open. Also the demo's variant with sections of its own. Screenshots of the whole
// screen go to the screenshots folder.
#include "DemoSettings.h"
#include "VisibleView.h"

#include "TarrowApp/AppDelegate.h"
#include "TarrowApp/TarrowApp.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Settings/SettingsDataCommandRow.h"
#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"
#include "TarrowKit/App/Views/Settings/SettingsView.h"
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"
#include "TarrowKit/App/Views/Settings/TarrowSegmentedPicker.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "Wiring/LinuxTarrowPlatform.h"

#include "RootScreenshot.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <iostream>

namespace {

void settingsPause(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

void runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
}

QWidget* panelWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "opentarrow.panel" && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// The whole screen, with the panel's translucent window read on its own and drawn over it, and
// the boxes above the panel drawn over that.
void saveSettingsScreenshot(const QString& name)
{
    QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QPainter painter(&screen);
    const auto drawWindow = [&painter](QWidget* window) {
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(window->winId(), 0, 0, window->width(), window->height())
                                 .toImage();
        painter.drawImage(window->geometry().topLeft(), image);
    };
    if (QWidget* panel = panelWindow()) {
        drawWindow(panel);
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) {
            drawWindow(widget);
        }
    }
    painter.end();
    QDir().mkpath(SHELL_APP_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("SHELL_APP_SCREENSHOT_SUFFIX");
    screen.save(QString(SHELL_APP_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png");
}

void pointAtWidget(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    runXdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
}

void settingsFlowClickWidget(QWidget* widget)
{
    pointAtWidget(widget);
    settingsPause(150);
    runXdotool({"click", "1"});
}

// From the first to the last pixel between `from` and `to` (a row or a column) that differs
// from the colour at `background`: the extent of an outline, whatever lies inside it.
int extentBetween(const QImage& image, QPoint from, QPoint to, QPoint background)
{
    const QColor ground = image.pixelColor(background);
    const QPoint step = to.x() != from.x() ? QPoint(1, 0) : QPoint(0, 1);
    int first = -1;
    int last = -1;
    for (int index = 0; from + step * index != to + step; ++index) {
        const QColor here = image.pixelColor(from + step * index);
        if (std::abs(here.red() - ground.red()) + std::abs(here.green() - ground.green())
                + std::abs(here.blue() - ground.blue())
            > 12) {
            first = first < 0 ? index : first;
            last = index;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The length of the run of pixels through `start`, along `step` (one pixel right or down), that
// differ from the colour at `background` by more than a faint antialiasing step.
int runFrom(const QImage& image, QPoint start, QPoint background, QPoint step = QPoint(1, 0))
{
    const QColor ground = image.pixelColor(background);
    const auto differs = [&](QPoint at) {
        if (!image.rect().contains(at)) {
            return false;
        }
        const QColor here = image.pixelColor(at);
        return std::abs(here.red() - ground.red()) + std::abs(here.green() - ground.green())
                   + std::abs(here.blue() - ground.blue())
               > 12;
    };
    QPoint at = start;
    while (differs(at - step)) {
        at -= step;
    }
    int length = 0;
    while (differs(at + step * length)) {
        ++length;
    }
    return length;
}

template <typename View>
View* firstShown(const std::function<bool(View*)>& matches = {})
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = dynamic_cast<View*>(widget); view && view->isVisible() && (!matches || matches(view))) {
            return view;
        }
    }
    return nullptr;
}

template <typename Row>
Row* rowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* row = dynamic_cast<Row*>(widget); row && row->isVisible() && row->text() == title) {
            return row;
        }
    }
    return nullptr;
}

QMessageBox* shownBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// The shell in this process with the module routers and a configuration without a settings
// request of its own.
class BuiltInSettingsInProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        platform = std::make_unique<LinuxTarrowPlatform>(folder / "defaults.json");
        delegate = TarrowApp::launch(*platform, [](TarrowPlatform&) {
            TarrowConfiguration configuration;
            configuration.setHome([] {
                auto label = std::make_unique<QLabel>("Built-in settings in process");
                label->setMinimumSize(420, 120);
                label->setAlignment(Qt::AlignCenter);
                label->setStyleSheet("color: white; background: rgb(60, 60, 66); border-radius: 8px;");
                return label;
            });
            if (GetParam()) {
                addDemoSettingsSections(configuration);
                // Narrow enough for the accent swatches to wrap.
                configuration.expandedWidth = 250;
            }
            TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
            host.showsMenuBarExtra = false;
            return host;
        });
        ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::compact; }));
        if (GetParam()) {
            // This variant only looks: it stays open with the pointer elsewhere.
            TarrowAppearancePreferences preferences = appState().appearancePreferences();
            preferences.keepTarrowOpen = true;
            appState().replaceAppearancePreferences(preferences);
        }
    }

    void TearDown() override
    {
        delegate.reset();
        settingsPause(100);
        platform.reset();
    }

    TarrowState state() { return delegate->coordinator().tarrowState(); }
    AppState& appState() { return delegate->coordinator().appState(); }
    static SettingsView* surface() { return visibleView<SettingsView>(); }

    void openSettings()
    {
        TarrowTopBar* bar = visibleView<TarrowTopBar>();
        ASSERT_NE(bar, nullptr);
        settingsFlowClickWidget(bar->gear());
        ASSERT_TRUE(waitUntil([] { return surface() != nullptr; }));
        settingsPause(900);
    }

    // Scrolls the group's header into view first, as a person would.
    void toggleGroup(int index)
    {
        QWidget* header = surface()->sections()[static_cast<std::size_t>(index)]->header();
        surface()->scrollArea()->ensureWidgetVisible(header, 0, 0);
        settingsPause(200);
        settingsFlowClickWidget(header);
        settingsPause(700);
    }

    TemporaryFolder folder;
    std::unique_ptr<LinuxTarrowPlatform> platform;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_P(BuiltInSettingsInProcess, TheGearOpensTheSurfaceAndItsRowsWorkAsAPersonUsesThem)
{
    const QString variant = GetParam() ? "-sections" : "";
    // Away from the panel, which the pointer would otherwise expand before the shortcut does.
    runXdotool({"mousemove", "5", "790"});
    settingsPause(300);
    runXdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
    settingsPause(1200);
    saveSettingsScreenshot("settings-expanded" + variant);
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_EQ(surface()->expandedSections(), std::set<std::string>{"Appearance"});
    saveSettingsScreenshot("settings-default" + variant);
    if (GetParam()) {
        ASSERT_EQ(surface()->sections().size(), 7u) << "two sections of the host's among the shell's";
        for (int index = 1; index < 7; ++index) {
            toggleGroup(index);
        }
        saveSettingsScreenshot("settings-all-open-sections");
        return;
    }

    // With "Appearance" closed, "Display" opens and the panel grows (open, the appearance
    // editor alone fills the surface's height on this screen).
    toggleGroup(0);
    settingsPause(600);
    const int before = surface()->height();
    saveSettingsScreenshot("settings-all-closed");
    toggleGroup(1);
    EXPECT_EQ(surface()->expandedSections(), std::set<std::string>{"Display"});
    EXPECT_TRUE(waitUntil([&] { return surface()->height() > before; }, 3000));
    settingsPause(600);
    saveSettingsScreenshot("settings-display-open");
    toggleGroup(0);

    // The wheel scrolls the column without scroll bars.
    pointAtWidget(surface());
    runXdotool({"click", "5"});
    EXPECT_TRUE(waitUntil([] { return surface()->scrollArea()->verticalScrollBar()->value() > 0; }, 3000));
    surface()->scrollArea()->verticalScrollBar()->setValue(0);
    settingsPause(300);

    // A swatch recolours the chrome.
    auto* violet = dynamic_cast<SettingsAccentSwatch*>([] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* swatch = dynamic_cast<SettingsAccentSwatch*>(widget);
                swatch && swatch->isVisible() && swatch->preset() == TarrowAccentPreset::violet) {
                return static_cast<QWidget*>(swatch);
            }
        }
        return static_cast<QWidget*>(nullptr);
    }());
    ASSERT_NE(violet, nullptr);
    const QColor accentBefore = TarrowEnvironmentValues::of(surface()).theme.accent;
    settingsFlowClickWidget(violet);
    ASSERT_TRUE(
        waitUntil([this] { return appState().appearancePreferences().accentPreset == TarrowAccentPreset::violet; }));
    EXPECT_TRUE(waitUntil([&] { return TarrowEnvironmentValues::of(surface()).theme.accent != accentBefore; }, 3000));
    settingsPause(400);
    saveSettingsScreenshot("settings-accent-violet");

    // The data group: the reset asks above the panel and keeps it expanded; Escape is "Cancel".
    toggleGroup(3);
    auto* reset = rowTitled<SettingsDataCommandRow>("Reset preferences…");
    ASSERT_NE(reset, nullptr);
    surface()->scrollArea()->ensureWidgetVisible(reset, 0, 0);
    settingsPause(200);
    pointAtWidget(reset);
    settingsPause(400);
    saveSettingsScreenshot("settings-command-hovered");
    const TarrowAppearancePreferences stored = appState().appearancePreferences();
    runXdotool({"click", "1"});
    ASSERT_TRUE(waitUntil([] { return shownBox() != nullptr; }));
    QMessageBox* box = shownBox();
    pointAtWidget(box);
    settingsPause(1500);
    EXPECT_EQ(state(), TarrowState::expanded) << "the pointer on the box keeps the panel expanded";
    saveSettingsScreenshot("settings-reset-dialog");
    runXdotool({"key", "Escape"});
    // Back on the panel before its hold lets go, or it compacts.
    pointAtWidget(surface());
    ASSERT_TRUE(waitUntil([] { return shownBox() == nullptr; }));
    EXPECT_EQ(appState().appearancePreferences(), stored) << "Escape resets nothing";
    settingsPause(800);
    EXPECT_EQ(state(), TarrowState::expanded);

    // The preview goes home with the error banner.
    auto* preview = rowTitled<SettingsDataCommandRow>("Preview status banner");
    ASSERT_NE(preview, nullptr);
    surface()->scrollArea()->ensureWidgetVisible(preview, 0, 0);
    settingsPause(200);
    settingsFlowClickWidget(preview);
    ASSERT_TRUE(waitUntil([this] { return appState().viewMode() == TarrowViewMode::home; }));
    // The home is shorter: stay on the panel as it shrinks.
    pointAtWidget(visibleView<TarrowTopBar>());
    ASSERT_TRUE(appState().status().has_value());
    EXPECT_EQ(appState().status()->message, "Something went wrong — try again.");
    EXPECT_TRUE(waitUntil([] {
        auto* banner = visibleView<TarrowTransientStatusBanner>();
        return banner && banner->height() > 0;
    }));
    settingsPause(800);
    saveSettingsScreenshot("settings-preview-banner");

    // Back to settings: only "Appearance" open again.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_EQ(surface()->expandedSections(), std::set<std::string>{"Appearance"});

    // Every group open, light and dark, top and bottom; then each surface style.
    for (int index = 1; index < 5; ++index) {
        toggleGroup(index);
    }
    pointAtWidget(visibleView<TarrowTopBar>());
    const auto scrollTo = [](bool bottom) {
        QScrollBar* bar = surface()->scrollArea()->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : 0);
        settingsPause(400);
    };
    scrollTo(false);
    saveSettingsScreenshot("settings-all-open-light");
    scrollTo(true);
    saveSettingsScreenshot("settings-all-open-light-bottom");

    // Measured on the image: a swatch 18 across, the connector 1, the gutter 24 (the connector
    // runs down its middle), a key cap 24 × 22 with its outline half outside.
    scrollTo(false);
    const QImage image = rootScreenshot().isNull() ? QImage() : [] {
        QImage screen = rootScreenshot();
        QPainter painter(&screen);
        QWidget* panel = panelWindow();
        painter.drawImage(panel->geometry().topLeft(),
                          QGuiApplication::primaryScreen()
                              ->grabWindow(panel->winId(), 0, 0, panel->width(), panel->height())
                              .toImage());
        return screen;
    }();
    ASSERT_FALSE(image.isNull());
    auto* swatch = firstShown<SettingsAccentSwatch>(
        [](SettingsAccentSwatch* candidate) { return candidate->preset() == TarrowAccentPreset::red; });
    ASSERT_NE(swatch, nullptr);
    const QPoint swatchCentre = swatch->mapToGlobal(swatch->rect().center());
    const QPoint beside = swatch->mapToGlobal(QPoint(swatch->width() + 2, swatch->height() / 2));
    const int swatchWidth = runFrom(image, swatchCentre, beside);
    SettingsDisclosureSection* appearance = surface()->sections()[0];
    const QPoint sectionLeft = appearance->mapToGlobal(QPoint(0, 0));
    const QPoint connectorProbe(sectionLeft.x() + 12, appearance->body()->mapToGlobal(QPoint(0, 30)).y());
    const int connectorWidth = runFrom(image, connectorProbe, connectorProbe + QPoint(6, 0));
    const int gutter = appearance->content()->mapToGlobal(QPoint(0, 0)).x() - sectionLeft.x();
    // The narrowest cap: a key name wider than the minimum widens its cap to the text.
    ShortcutKeySquircle* cap = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* candidate = dynamic_cast<ShortcutKeySquircle*>(widget);
            candidate && candidate->isVisible() && (!cap || candidate->capSize().width() < cap->capSize().width())) {
            cap = candidate;
        }
    }
    ASSERT_NE(cap, nullptr);
    surface()->scrollArea()->ensureWidgetVisible(cap);
    settingsPause(400);
    QImage capImage = QGuiApplication::primaryScreen()
                          ->grabWindow(panelWindow()->winId(), 0, 0, panelWindow()->width(), panelWindow()->height())
                          .toImage();
    // Through the cap's middle, a little beyond it on both sides.
    const QRect capInPanel(cap->mapTo(panelWindow(), cap->capRect().topLeft().toPoint()),
                           cap->capRect().size().toSize());
    const QPoint capOutside = capInPanel.topLeft() - QPoint(3, 3);
    const int capWidth = extentBetween(capImage, QPoint(capInPanel.left() - 3, capInPanel.center().y()),
                                       QPoint(capInPanel.right() + 3, capInPanel.center().y()), capOutside);
    const int capHeight = extentBetween(capImage, QPoint(capInPanel.center().x(), capInPanel.top() - 3),
                                        QPoint(capInPanel.center().x(), capInPanel.bottom() + 3), capOutside);
    std::cout << "measured: swatch " << swatchWidth << ", connector " << connectorWidth << ", gutter " << gutter
              << ", key cap " << capWidth << " x " << capHeight << "\n";
    EXPECT_NEAR(swatchWidth, 18, 1);
    EXPECT_EQ(connectorWidth, 1);
    EXPECT_EQ(gutter, 24);
    EXPECT_EQ(cap->capSize(), QSizeF(24, 22)) << cap->symbol();
    EXPECT_NEAR(capWidth, 24, 2);
    EXPECT_NEAR(capHeight, 22, 2);

    auto* theme = firstShown<TarrowSegmentedPicker>(
        [](TarrowSegmentedPicker* picker) { return picker->options().contains("Dark"); });
    ASSERT_NE(theme, nullptr);
    scrollTo(false);
    const QPoint dark = theme->mapToGlobal(theme->segmentRect(1).center().toPoint());
    runXdotool({"mousemove", QString::number(dark.x()), QString::number(dark.y()), "click", "1"});
    ASSERT_TRUE(
        waitUntil([this] { return appState().appearancePreferences().chromePalette == TarrowChromePalette::dark; }));
    pointAtWidget(visibleView<TarrowTopBar>());
    settingsPause(600);
    saveSettingsScreenshot("settings-all-open-dark");
    scrollTo(true);
    saveSettingsScreenshot("settings-all-open-dark-bottom");
    scrollTo(false);
    for (const auto& [index, name] : {std::pair{1, "translucent"}, {2, "liquid-glass"}}) {
        auto* surfacePicker = firstShown<TarrowSegmentedPicker>(
            [](TarrowSegmentedPicker* picker) { return picker->options().contains("Translucent"); });
        const QPoint at = surfacePicker->mapToGlobal(surfacePicker->segmentRect(index).center().toPoint());
        runXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        pointAtWidget(visibleView<TarrowTopBar>());
        settingsPause(700);
        saveSettingsScreenshot(QString("settings-surface-") + name);
    }
    EXPECT_EQ(appState().appearancePreferences().surfaceStyle, TarrowSurfaceStyle::liquidGlass);
}

INSTANTIATE_TEST_SUITE_P(Configurations, BuiltInSettingsInProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithHostSections" : "Default"; });

} // namespace
