#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "linux/desktop/PortalMotionPreference.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using SettingKey = std::pair<QString, QString>;
using Settings = std::map<SettingKey, QVariant>;

const SettingKey appearance{"org.freedesktop.appearance", "reduced-motion"};
const SettingKey gnome{"org.gnome.desktop.interface", "enable-animations"};
const SettingKey kde{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"};

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";

// The Settings interface of a desktop portal from before ReadOne: Read only, whose answer
// wraps the value in a second variant.
class OldSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit OldSettingsPortal(Settings settings) : settings_(std::move(settings)) {}

    void change(const SettingKey& setting, const QVariant& value)
    {
        settings_[setting] = value;
        emit SettingChanged(setting.first, setting.second, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(lookUp(group, key)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    QDBusVariant lookUp(const QString& group, const QString& key)
    {
        const auto found = settings_.find({group, key});
        if (found == settings_.end()) {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        return QDBusVariant(found->second);
    }

private:
    Settings settings_;
};

// The interface as current portals have it: ReadOne answers with the value itself.
class SettingsPortal : public OldSettingsPortal {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    using OldSettingsPortal::OldSettingsPortal;

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) { return lookUp(group, key); }
};

// Runs a fake portal on the private session bus, on a connection of its own as a portal
// has, and records every value the motion preference is told.
class PortalMotionPreferenceTest : public testing::Test {
protected:
    void SetUp() override
    {
        TarrowMotionPreference::shared().setReduceMotion(false);
        subscription_ =
            TarrowMotionPreference::shared().reduceMotion.observe([this](bool reduce) { told_.push_back(reduce); });
    }

    void TearDown() override { stopPortal(); }

    template <typename Portal>
    Portal& startPortal(Settings settings)
    {
        auto portal = std::make_unique<Portal>(std::move(settings));
        Portal& started = *portal;
        portal_ = std::move(portal);
        EXPECT_TRUE(portalBus().registerObject(portalPath, portal_.get(),
                                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(portalBus().registerService(portalService));
        return started;
    }

    // What the preference was told, once it was told `count` times (or after five seconds).
    const std::vector<bool>& toldAfter(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (told_.size() < count && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return told_;
    }

    void stopPortal()
    {
        if (portal_) {
            portalBus().unregisterObject(portalPath);
            portalBus().unregisterService(portalService);
            portal_.reset();
        }
    }

    static QDBusConnection portalBus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-portal");
    }

    std::unique_ptr<OldSettingsPortal> portal_;
    std::vector<bool> told_;
    std::optional<Subscription> subscription_;
};

TEST_F(PortalMotionPreferenceTest, ReducesMotionByTheHighestRankedKeyThePortalHas)
{
    const struct {
        const char* name;
        Settings settings;
        bool reduce;
    } cases[] = {
        {"appearance asks to reduce, GNOME animates", {{appearance, 1u}, {gnome, true}}, true},
        {"appearance has no preference, GNOME does not animate", {{appearance, 0u}, {gnome, false}}, false},
        {"GNOME does not animate", {{gnome, false}}, true},
        {"GNOME animates, KDE factor 0", {{gnome, true}, {kde, 0.0}}, false},
        {"KDE factor 0", {{kde, 0.0}}, true},
        {"KDE factor 1", {{kde, 1.0}}, false},
        {"KDE factor 0 as text", {{kde, QString("0")}}, true},
        {"GNOME's value of another type is passed over", {{gnome, QString("false")}, {kde, 1.0}}, false},
        {"none of the keys", {{SettingKey{"org.gnome.desktop.interface", "color-scheme"}, 1u}}, false},
    };
    for (const bool oldPortal : {false, true}) {
        for (const auto& example : cases) {
            SCOPED_TRACE(std::string(example.name) + (oldPortal ? ", Read only" : ", ReadOne"));
            stopPortal();
            told_.clear();
            if (oldPortal) {
                startPortal<OldSettingsPortal>(example.settings);
            } else {
                startPortal<SettingsPortal>(example.settings);
            }
            PortalMotionPreference reader(TarrowMotionPreference::shared());
            EXPECT_EQ(toldAfter(1), std::vector<bool>{example.reduce});
        }
    }
}

TEST_F(PortalMotionPreferenceTest, WithoutPortalMotionIsNotReduced)
{
    const struct {
        const char* name;
        QDBusConnection bus;
    } cases[] = {
        {"no portal on the session bus", QDBusConnection::sessionBus()},
        {"no session bus", QDBusConnection::connectToBus("unix:path=/nonexistent/orvane-test-bus", "no-bus")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TarrowMotionPreference::shared().setReduceMotion(true);
        told_.clear();
        PortalMotionPreference reader(TarrowMotionPreference::shared(), example.bus);
        EXPECT_EQ(toldAfter(1), std::vector<bool>{false});
    }
}

TEST_F(PortalMotionPreferenceTest, FollowsChangedSettingsThatChangeTheOutcome)
{
    auto& portal = startPortal<SettingsPortal>({{gnome, true}});
    PortalMotionPreference reader(TarrowMotionPreference::shared());
    ASSERT_EQ(toldAfter(1), std::vector<bool>{false});

    // Neither an unrelated key nor one ranked below GNOME's changes anything.
    portal.change({"org.gnome.desktop.interface", "color-scheme"}, 1u);
    portal.change(kde, 0.0);
    portal.change(gnome, false);
    portal.change(appearance, 0u);
    EXPECT_EQ(toldAfter(3), (std::vector<bool>{false, true, false}));
}

} // namespace

#include "PortalMotionPreferenceTests.moc"
