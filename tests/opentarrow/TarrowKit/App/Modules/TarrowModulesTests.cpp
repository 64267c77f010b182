/*
 * Exercises the path from registering modules to switching between them: a host configuration
 * collects descriptors and factories and makes a registry that builds modules on demand, and a
 * ModuleHost on top tracks the active one. The fixture's factories and LoggingModule write to one
 * shared log, so a test can compare the exact order of builds, hooks and published values. Storage
 * is installed process-wide, so the fixture sets it before a test and resets the module storage
 * afterwards. The last test covers input that must stop the process.
 */
#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/Modules/TarrowModule.h"
#include "TarrowKit/App/Modules/TarrowModuleContext.h"
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"
#include "TarrowKit/App/Modules/TarrowModuleStorage.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowFilePicker.h"
#include "TarrowKit/App/TarrowFilePickerKey.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include "fake/InMemoryUserDefaults.h"

#include "RunTask.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using Policy = TarrowModuleDescriptor::BackgroundPolicy;

TarrowModuleDescriptor descriptor(const std::string& id, Policy policy = Policy::unloadOnSwitchAway)
{
    return TarrowModuleDescriptor(id, id + " name", "star", Qt::red, std::nullopt, policy);
}

// Writes its hooks to a log shared with the test; its configuration's branding names it.
class LoggingModule final : public TarrowModule {
public:
    // The log is held by reference, so it must outlive the module. Sharing it with the factory
    // puts "build" entries and hook entries in one sequence.
    LoggingModule(TarrowModuleDescriptor descriptor, std::shared_ptr<TarrowModuleContext> context, Log& log)
        : context(std::move(context)), descriptor_(std::move(descriptor)), log_(log)
    {
    }

    const TarrowModuleDescriptor& descriptor() const override { return descriptor_; }
    TarrowConfiguration makeConfiguration() override
    {
        log_.push_back("configure " + descriptor_.id());
        TarrowConfiguration configuration;
        configuration.branding.hostName = descriptor_.id();
        return configuration;
    }
    void onActivate() override { log_.push_back("activate " + descriptor_.id()); }
    void onDeactivate() override { log_.push_back("deactivate " + descriptor_.id()); }

    // Public so that a test can compare it with the context the registry hands out for the same
    // id.
    std::shared_ptr<TarrowModuleContext> context;

private:
    TarrowModuleDescriptor descriptor_;
    Log& log_;
};

class TarrowModulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        TarrowPreferenceStorage::install(standardDefaults);
        TarrowModuleStorage::install({});
    }
    // A test may install an opener that captures its own locals by reference. Those are gone by
    // now, so the opener must not stay installed for the next test.
    void TearDown() override { TarrowModuleStorage::install({}); }

    // Registers a module without building it. The count and the "build" entry are written inside
    // the factory, so they show when and how often the registry really calls it.
    void add(const std::string& id, Policy policy = Policy::unloadOnSwitchAway)
    {
        // The id and policy are captured by value because the factory runs after add() has
        // returned. It also uses the fixture through this, so registries must not build modules
        // after the fixture is gone.
        host.registerModule(descriptor(id, policy), [this, id, policy](std::shared_ptr<TarrowModuleContext> context) {
            ++builds[id];
            log.push_back("build " + id);
            return std::make_shared<LoggingModule>(descriptor(id, policy), std::move(context), log);
        });
    }

    InMemoryUserDefaults standardDefaults;
    TarrowHostConfiguration host;
    std::map<std::string, int> builds;
    Log log;
};

TEST_F(TarrowModulesTest, TheRegistryBuildsEachModuleOnceOnFirstUseWithItsContext)
{
    add("first");
    add("second");
    const auto registry = host.makeRegistry();
    EXPECT_FALSE(registry->isLoaded("second"));

    const auto module = registry->module("second");
    EXPECT_EQ(registry->module("second"), module);
    EXPECT_EQ(builds["second"], 1);
    EXPECT_TRUE(registry->isLoaded("second"));
    // The cast holds because the factories in add() make nothing but LoggingModule.
    EXPECT_EQ(static_cast<LoggingModule&>(*module).context, registry->context("second"));

    EXPECT_FALSE(registry->isLoaded("first"));
    ASSERT_NE(registry->context("first"), nullptr) << "asking for a context builds the module";
    EXPECT_EQ(builds["first"], 1);

    // Unknown ids give null or an empty result rather than stopping the process, in contrast to
    // bad ids at registration.
    EXPECT_EQ(registry->module("missing"), nullptr);
    EXPECT_EQ(registry->context("missing"), nullptr);
    EXPECT_FALSE(registry->descriptor("missing"));
    EXPECT_EQ(builds.size(), 2u) << "an unknown id builds nothing";
}

TEST_F(TarrowModulesTest, EveryModulesServicesHoldTheRegistrysOneBrokerAndPicker)
{
    add("first");
    add("second");
    const auto registry = host.makeRegistry();
    ASSERT_NE(registry->presentationPinning(), nullptr);
    // The picker must use the same broker that modules resolve from their services; otherwise a
    // pin made through one would not be seen through the other.
    EXPECT_EQ(registry->filePicker()->presentationPinning(), registry->presentationPinning());
    for (const std::string id : {"first", "second"}) {
        const auto services = registry->context(id)->services();
        EXPECT_EQ(services->resolve<TarrowPresentationPinningKey>(), registry->presentationPinning()) << id;
        EXPECT_EQ(services->resolve<TarrowFilePickerKey>(), registry->filePicker()) << id;
    }
    EXPECT_NE(host.makeRegistry()->presentationPinning(), registry->presentationPinning())
        << "every registry gets a broker of its own";

    // With no picker registered, resolving the key still gives an object that can be called, and
    // its open() finishes with an empty result instead of waiting.
    const AppServices empty;
    EXPECT_FALSE(runTask(empty.resolve<TarrowFilePickerKey>()->open())) << "no picker registered: none at once";
}

TEST_F(TarrowModulesTest, ASwitchDeactivatesActivatesAndPublishesTheIdBeforeTheConfiguration)
{
    add("first");
    add("second", Policy::stayResident);
    ModuleHost moduleHost(host.makeRegistry());
    EXPECT_EQ(moduleHost.activeModuleID(), "first");
    EXPECT_EQ(moduleHost.configuration().branding.hostName, "first");
    EXPECT_EQ(log, (Log{"build first", "configure first"})) << "the first module is built, not activated";

    log.clear();
    // Observing does not report the current value: the expected log below has no "publish id
    // first". The subscriptions are kept in locals so that they last until the end of the test.
    auto idSubscription =
        moduleHost.activeModuleID.observe([&](const std::string& id) { log.push_back("publish id " + id); });
    auto configurationSubscription = moduleHost.configuration.observe(
        [&](const TarrowConfiguration& configuration) { log.push_back("publish " + configuration.branding.hostName); });
    // Marks the module first, so that the switch has a mark to clear.
    moduleHost.requestAttention("second");
    EXPECT_TRUE(moduleHost.switchModule("second"));
    // The new module is built before the old one is deactivated. Its configuration is made only
    // after the id is published, so an observer of the id runs before the new configuration
    // exists.
    EXPECT_EQ(log, (Log{"build second", "deactivate first", "activate second", "publish id second", "configure second",
                        "publish second"}));
    EXPECT_TRUE(moduleHost.attentionModuleIDs().empty()) << "switching to a module clears its mark";
    EXPECT_FALSE(moduleHost.registry()->isLoaded("first")) << "unloaded on switching away";

    log.clear();
    // Switching to the module already active, or to an unknown id, returns false and leaves the
    // log empty: no hook runs and nothing is published.
    EXPECT_FALSE(moduleHost.switchModule("second"));
    EXPECT_FALSE(moduleHost.switchModule("missing"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(moduleHost.activeModuleID(), "second");

    EXPECT_TRUE(moduleHost.switchModule("first"));
    EXPECT_TRUE(moduleHost.registry()->isLoaded("second")) << "a resident module stays";
    // The count is two because "first" was unloaded when "second" took over and had to be built
    // again on return. The resident "second" keeps its instance.
    EXPECT_EQ(builds["first"], 2);
}

TEST_F(TarrowModulesTest, AReloadedModuleGetsNewServicesButTheSameSuiteAndFolder)
{
    InMemoryUserDefaults suite;
    std::vector<std::string> opened;
    // Opens a real store for one suite name and returns null for the rest, so a single test covers
    // both the module's own store and the fallback to the standard one.
    TarrowModuleStorage::install([&](const std::string& name) -> UserDefaults* {
        opened.push_back(name);
        return name == "opentarrow.module.first" ? &suite : nullptr;
    });
    add("first");
    add("second");
    ModuleHost moduleHost(host.makeRegistry());
    // Holding the old context keeps its services alive after the module is unloaded, so the later
    // comparison cannot be fooled by a new object at the same address.
    const auto before = moduleHost.activeContext();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(&before->defaults(), &suite);
    EXPECT_EQ(&moduleHost.registry()->context("second")->defaults(), &standardDefaults)
        << "a suite that cannot be opened is the standard store";

    moduleHost.switchModule("second");
    moduleHost.switchModule("first");
    const auto after = moduleHost.activeContext();
    EXPECT_NE(after->services(), before->services());
    EXPECT_EQ(&after->defaults(), &suite);
    EXPECT_EQ(after->containerURL(), before->containerURL());
    // A suite is opened once per build of its module. "second" appears once because asking for its
    // context already built it and the switch reused it; "first" appears twice because it was
    // rebuilt.
    EXPECT_EQ(opened, (std::vector<std::string>{"opentarrow.module.first", "opentarrow.module.second",
                                                "opentarrow.module.first"}));
}

TEST_F(TarrowModulesTest, ModuleFoldersLieInTheUsersDataFolderUnderTheApplicationId)
{
    const auto data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    ASSERT_FALSE(data.empty());
    const std::filesystem::path folder = TarrowModuleContext::containerURL("notes");
    EXPECT_EQ(folder, std::filesystem::path(data) / "OpenTarrow" / "Modules" / "notes")
        << "a process without a desktop file name uses \"OpenTarrow\"";
    // Computing the path has no side effect on disk, so a module that stores nothing leaves no
    // folder behind.
    EXPECT_FALSE(std::filesystem::exists(folder)) << "made by the module that writes there";

    QGuiApplication::setDesktopFileName("org.example.Host");
    EXPECT_EQ(TarrowModuleContext::containerURL("notes"),
              std::filesystem::path(data) / "org.example.Host" / "Modules" / "notes");
    // The desktop file name belongs to the whole process. Left set, it would change the folders
    // that later tests see.
    QGuiApplication::setDesktopFileName({});
}

TEST_F(TarrowModulesTest, TheHostConfigurationPicksTheFirstActiveModule)
{
    const TarrowHostConfiguration fresh;
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_TRUE(fresh.showsMenuBarExtra);
    EXPECT_EQ(fresh.moduleSwitcherPlacement, TarrowModuleSwitcherPlacement::menuBar);
    EXPECT_EQ(fresh.branding.hostName, "Tarrow");
    EXPECT_FALSE(fresh.moduleCycleHotkey);

    add("first");
    add("second");
    EXPECT_FALSE(host.isEmpty());
    host.setDefaultModule("second");
    EXPECT_EQ(host.makeRegistry()->defaultModuleID(), "second");
    // A default id that was never registered is not an error: the registry falls back to the first
    // module in registration order.
    host.setDefaultModule("missing");
    EXPECT_EQ(host.makeRegistry()->defaultModuleID(), "first");
}

// Starting from a bare configuration goes through the same host as real modules, so the accessors
// that describe modules must still give sensible answers for the single one made here.
TEST_F(TarrowModulesTest, AConfigurationStartIsOneModuleUnderTheDefaultId)
{
    TarrowConfiguration configuration;
    configuration.branding.hostName = "Host";
    configuration.showsMenuBarExtra = false;
    ModuleHost moduleHost(configuration);

    EXPECT_EQ(moduleHost.activeModuleID(), "opentarrow.module.default");
    EXPECT_EQ(moduleHost.configuration().branding.hostName, "Host");
    EXPECT_EQ(moduleHost.branding().hostName, "Host");
    EXPECT_FALSE(moduleHost.showsMenuBarExtra());
    EXPECT_FALSE(moduleHost.isMultiModule());
    EXPECT_FALSE(moduleHost.cycleHotkey());
    EXPECT_EQ(moduleHost.switcherPlacement(), TarrowModuleSwitcherPlacement::menuBar);
    const auto descriptors = moduleHost.descriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].displayName, "Tarrow");
    EXPECT_EQ(descriptors[0].icon, "square.grid.2x2");
    EXPECT_FALSE(descriptors[0].hotkey);
    EXPECT_EQ(descriptors[0].backgroundPolicy, Policy::unloadOnSwitchAway);
    // suiteName() puts its prefix before the id without looking at it. The default id already
    // begins with that prefix, so it appears twice.
    EXPECT_EQ(TarrowModuleContext::suiteName(moduleHost.activeModuleID()),
              "opentarrow.module.opentarrow.module.default");
    const std::filesystem::path folder = moduleHost.activeContext()->containerURL();
    EXPECT_EQ(folder.parent_path().filename(), "Modules");
    EXPECT_EQ(folder.filename(), "opentarrow.module.default");
}

TEST_F(TarrowModulesTest, AttentionMarksOnlyInactiveModulesAndAHostWithoutContextHasFreshServices)
{
    add("first");
    add("second");
    ModuleHost moduleHost(host.makeRegistry());
    // The active module is already in view, so its request leaves no mark.
    moduleHost.requestAttention("first");
    EXPECT_TRUE(moduleHost.attentionModuleIDs().empty());
    moduleHost.requestAttention("second");
    EXPECT_EQ(moduleHost.attentionModuleIDs(), (std::set<std::string>{"second"}));
    moduleHost.clearAttention("second");
    EXPECT_TRUE(moduleHost.attentionModuleIDs().empty());
    EXPECT_TRUE(moduleHost.isMultiModule());

    // Built directly, because a host configuration refuses to make a registry without modules.
    // With nothing registered, the default id matches no module and the host has none active.
    ModuleHost withoutModule(std::make_shared<TarrowModuleRegistry>(std::vector<TarrowModuleRegistry::Registration>{},
                                                                    "missing", TarrowModuleRegistry::Settings{},
                                                                    TarrowPresentationPinning::make()));
    EXPECT_EQ(withoutModule.activeModule(), nullptr);
    EXPECT_EQ(withoutModule.activeContext(), nullptr);
    // Two calls must give two objects: without an active context there is nothing to keep the
    // services between calls.
    EXPECT_NE(withoutModule.activeServices(), withoutModule.activeServices());
}

TEST_F(TarrowModulesTest, TheSwitcherAndItsPlacementsTellWhatToShow)
{
    const TarrowModuleSwitcher switcher{.modules = {descriptor("first"), descriptor("second")}, .activeID = "second"};
    EXPECT_EQ(switcher.activeDescriptor()->id(), "second");
    // An active id that is not in the list gives no descriptor rather than the first one.
    EXPECT_FALSE((TarrowModuleSwitcher{.modules = switcher.modules, .activeID = "missing"}.activeDescriptor()));

    using enum TarrowModuleSwitcherPlacement;
    // The two questions are independent: menuBar answers yes only to the first, leadingCluster to
    // both, and none to neither.
    EXPECT_FALSE(listsModulesInMenuBar(none));
    EXPECT_FALSE(foldsIntoLeadingCluster(none));
    EXPECT_TRUE(listsModulesInMenuBar(menuBar));
    EXPECT_FALSE(foldsIntoLeadingCluster(menuBar));
    EXPECT_TRUE(listsModulesInMenuBar(leadingCluster));
    EXPECT_TRUE(foldsIntoLeadingCluster(leadingCluster));
}

using TarrowModulesDeathTest = TarrowModulesTest;

// GoogleTest runs suites whose name ends in DeathTest before the others, which is why the fixture
// has this second name.
TEST_F(TarrowModulesDeathTest, DuplicateOrUnusableIdsAndAnEmptyConfigurationStopTheProcess)
{
    // This style starts the test program anew for the child process instead of continuing from a
    // fork, which matters once threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    add("first");
    EXPECT_DEATH(add("first"), "module id \"first\" is registered twice");
    // The id becomes the last part of the module's folder path. An empty id or "." would name the
    // Modules folder itself, and ".." or a slash would lead to another place.
    for (const std::string id : {"", ".", "..", "a/b", "../up"}) {
        EXPECT_DEATH(add(id), "cannot name a folder") << id;
    }
    EXPECT_DEATH(TarrowHostConfiguration{}.makeRegistry(), "needs at least one module");
    // Passes duplicates straight to the registry, which must refuse them even when the host
    // configuration's own check was not involved. The empty factories are never called.
    const std::vector<TarrowModuleRegistry::Registration> twice{
        {descriptor("same"), {}},
        {descriptor("same"), {}},
    };
    EXPECT_DEATH(TarrowModuleRegistry(twice, "same", {}, TarrowPresentationPinning::make()), "registered twice");
}

} // namespace
