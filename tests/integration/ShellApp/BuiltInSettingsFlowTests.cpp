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
#include "TarrowKit/App/Views/Settings/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Settings/SettingsDataCommandRow.h"
#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"
#include "TarrowKit/App/Views/Settings/SettingsView.h"
#include "TarrowKit/App/Views/Shared/HeaderIcon.h"
#include "TarrowKit/App/Views/Shared/TarrowTransientStatusBanner.h"
#include "TarrowKit/App/Views/TarrowTopBar.h"
#include "linux/LinuxTarrowPlatform.h"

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

void clickWidget(QWidget* widget)
{
    pointAtWidget(widget);
    settingsPause(150);
    runXdotool({"click", "1"});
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
            }
            TarrowHostConfiguration host = TarrowHostConfiguration::singleModule(configuration);
            host.showsMenuBarExtra = false;
            return host;
        });
        ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::compact; }));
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
        clickWidget(bar->gear());
        ASSERT_TRUE(waitUntil([] { return surface() != nullptr; }));
        settingsPause(900);
    }

    // Scrolls the group's header into view first, as a person would.
    void toggleGroup(int index)
    {
        QWidget* header = surface()->sections()[static_cast<std::size_t>(index)]->header();
        surface()->scrollArea()->ensureWidgetVisible(header, 0, 0);
        settingsPause(200);
        clickWidget(header);
        settingsPause(700);
    }

    TemporaryFolder folder;
    std::unique_ptr<LinuxTarrowPlatform> platform;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_P(BuiltInSettingsInProcess, TheGearOpensTheSurfaceAndItsRowsWorkAsAPersonUsesThem)
{
    const QString variant = GetParam() ? "-sections" : "";
    runXdotool({"key", "ctrl+alt+space"});
    ASSERT_TRUE(waitUntil([this] { return state() == TarrowState::expanded; }));
    settingsPause(1200);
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
    clickWidget(violet);
    ASSERT_TRUE(waitUntil([this] { return appState().appearancePreferences().accentPreset == TarrowAccentPreset::violet; }));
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
    clickWidget(preview);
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
}

INSTANTIATE_TEST_SUITE_P(Configurations, BuiltInSettingsInProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithHostSections" : "Default"; });

} // namespace
