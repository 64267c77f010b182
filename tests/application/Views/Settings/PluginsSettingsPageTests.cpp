#include "../../Plugins/Core/FakePlugin.h"
#include "../ViewInput.h"

#include "Plugins/Core/PluginRegistry.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/PluginSettingsRow.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Pages/PluginsSettingsPage.h"
#include "Views/Settings/SettingsNavigator.h"
#include "fake/InMemoryUserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Holds a page and records the routes its links open.
class PluginLinkNavigator final : public QWidget, public SettingsNavigator {
public:
    void open(const SettingsRoute& route) override { opened.push_back(route); }
    std::vector<SettingsRoute> opened;
};

class PluginsSettingsPageTest : public ::testing::Test {
protected:
    PluginsSettingsPageTest()
    {
        PluginRegistry::Plugins plugins;
        plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::notion, "Notion"));
        notion = static_cast<FakePlugin*>(plugins.back().get());
        plugins.push_back(std::make_unique<FakePlugin>(OrvanePluginID::obsidian, "Obsidian"));
        obsidian = static_cast<FakePlugin*>(plugins.back().get());
        registry = std::make_unique<PluginRegistry>(std::move(plugins), defaults,
                                                    [](OrvanePluginID, OrvanePluginInvocationSource) {});
    }

    static QString badges(const PluginSettingsRow& row)
    {
        return row.automaticSaveBadge()->isVisibleTo(&row)
                   ? row.stateBadge()->text() + " / " + row.automaticSaveBadge()->text()
                   : row.stateBadge()->text();
    }

    InMemoryUserDefaults defaults;
    FakePlugin* notion = nullptr;
    FakePlugin* obsidian = nullptr;
    std::unique_ptr<PluginRegistry> registry;
};

} // namespace

TEST_F(PluginsSettingsPageTest, RowsKeepTheRegistrysOrderAndShowEachStateAndAutomaticSave)
{
    const struct {
        OrvanePluginState state;
        bool automaticSave;
        const char* badges;
    } cases[] = {
        {{OrvanePluginState::Configured{"Vault"}}, false, "Configured"},
        {{OrvanePluginState::Configured{"Vault"}}, true, "Configured / Auto-save on"},
        {{OrvanePluginState::Unavailable{"Folder moved"}}, true, "Needs attention / Auto-save paused"},
        {{OrvanePluginState::NeedsSetup{}}, false, "Set up"},
        {{OrvanePluginState::NeedsSetup{}}, true, "Set up / Auto-save paused"},
    };
    for (const auto& expected : cases) {
        obsidian->currentState = expected.state;
        obsidian->automaticSave = expected.automaticSave;
        PluginsSettingsPage page(*registry);
        ASSERT_EQ(page.rows().size(), 2u);
        EXPECT_EQ(page.rows()[0]->title()->text(), "Notion");
        EXPECT_EQ(page.rows()[1]->title()->text(), "Obsidian");
        EXPECT_EQ(badges(*page.rows()[1]), expected.badges);
    }

    obsidian->currentState = {OrvanePluginState::Configured{"Vault"}};
    PluginsSettingsPage page(*registry);
    const PluginSettingsRow& row = *page.rows()[1];
    EXPECT_EQ(row.stateBadge()->palette().color(QPalette::WindowText),
              OrvaneSystemColors::success().resolved(row.palette()));
    EXPECT_EQ(row.automaticSaveBadge()->palette().color(QPalette::WindowText),
              row.palette().color(QPalette::Highlight));
}

TEST_F(PluginsSettingsPageTest, AChangeAPluginAnnouncesShowsOnTheNextTurn)
{
    PluginsSettingsPage page(*registry);
    ASSERT_EQ(badges(*page.rows()[0]), "Configured / Auto-save on");

    notion->setAutomaticallySavesResults(false);
    notion->currentState = {OrvanePluginState::Unavailable{"Key missing"}};
    notion->announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(badges(*page.rows()[0]), "Needs attention");
}

TEST_F(PluginsSettingsPageTest, ARowOpensItsPluginsPageThroughTheNavigator)
{
    PluginLinkNavigator navigator;
    auto* page = new PluginsSettingsPage(*registry, &navigator);
    (new QVBoxLayout(&navigator))->addWidget(page);
    navigator.resize(600, 400);
    navigator.show();

    click(page->rows()[1]);
    page->rows()[0]->setFocus();
    pressKey(page->rows()[0], Qt::Key_Space);
    EXPECT_EQ(navigator.opened, (std::vector{SettingsRoute::plugin(OrvanePluginID::obsidian),
                                             SettingsRoute::plugin(OrvanePluginID::notion)}));
}
