/*
 * Plays a desktop portal's settings service on the session bus and checks what reaches the shared
 * system appearance: the portal's colour scheme, accent and contrast where it gives them, the
 * application palette where it does not. The fake goes on the bus first and the reader is created
 * after it; from then on values arrive by reads and change signals, so the tests wait for them.
 * The appearance object is shared by all the tests, so each starts by clearing the portal's
 * values.
 */
#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "linux/desktop/PortalMotionPreference.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QPalette>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

const QString appearanceGroup = "org.freedesktop.appearance";
constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";

// The accent travels as one D-Bus structure of three doubles, so it is built by hand as a
// QDBusArgument.
QVariant accent(double red, double green, double blue)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << red << green << blue;
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// The appearance keys of a desktop portal's Settings interface, on a connection of its own.
class AppearancePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit AppearancePortal(std::map<QString, QVariant> settings) : settings_(std::move(settings)) {}

    // The value is stored before the signal goes out, so a reader that answers the signal with a
    // new read gets the new value.
    void change(const QString& key, const QVariant& value)
    {
        settings_[key] = value;
        emit SettingChanged(appearanceGroup, key, QDBusVariant(value));
    }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        const auto found = settings_.find(key);
        if (group != appearanceGroup || found == settings_.end()) {
            // Once an error reply is sent, QtDBus ignores the returned value. A portal started
            // with only color-scheme answers this way for the accent and the contrast.
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        return QDBusVariant(found->second);
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::map<QString, QVariant> settings_;
};

// Only these two roles change; the others stay as the application has them.
QPalette paletteWithWindow(QColor window, QColor highlight)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

class SystemAppearancePortalTests : public testing::Test {
protected:
    void SetUp() override
    {
        appearance().setPortalColorScheme(std::nullopt);
        appearance().setPortalAccentColor(std::nullopt);
        appearance().setPortalContrast(std::nullopt);
        // A light window colour and a known highlight as the starting point: 0, 120, 215 is the
        // accent expected again once the portal's is unset.
        QApplication::setPalette(paletteWithWindow(QColor(240, 240, 240), QColor(0, 120, 215)));
        subscription_ = appearance().changes().sink([this](const TarrowSystemAppearance::Values&) { ++changes_; });
    }

    void TearDown() override
    {
        // The reader ends before the fake leaves the bus, so it does not react to the service
        // going away. The object is unregistered while it still exists.
        reader_.reset();
        if (portal_) {
            portalBus().unregisterObject(portalPath);
            portalBus().unregisterService(portalService);
        }
    }

    static TarrowSystemAppearance& appearance() { return TarrowSystemAppearance::shared(); }

    AppearancePortal& startPortal(std::map<QString, QVariant> settings)
    {
        portal_ = std::make_unique<AppearancePortal>(std::move(settings));
        // The object is registered before the name, so whoever finds the service can already reach
        // its settings. These are EXPECTs because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(portalBus().registerObject(portalPath, portal_.get(),
                                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(portalBus().registerService(portalService));
        reader_ = std::make_unique<PortalMotionPreference>(TarrowMotionPreference::shared(), appearance());
        return *portal_;
    }

    template <typename Done>
    bool waitFor(Done done)
    {
        // The fake and the reader live on this one thread, so the loop both delivers the reader's
        // calls to the fake and brings the answers back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Connecting again under the same name gives the existing connection, so registering and
    // unregistering act on the same one. It is apart from the default session connection, so the
    // fake has a bus address of its own.
    static QDBusConnection portalBus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-appearance-portal");
    }

    int changes_ = 0;

private:
    std::unique_ptr<AppearancePortal> portal_;
    std::unique_ptr<PortalMotionPreference> reader_;
    std::optional<Subscription> subscription_;
};

TEST_F(SystemAppearancePortalTests, ReadsEachKeyAndFollowsItsChanges)
{
    AppearancePortal& portal =
        startPortal({{"color-scheme", 1u}, {"accent-color", accent(0.2, 0.4, 0.6)}, {"contrast", 1u}});
    // The values may arrive one after another, so the contrast and the accent are each waited for.
    ASSERT_TRUE(waitFor([] { return appearance().reduceTransparency(); }));
    ASSERT_TRUE(waitFor([] { return appearance().accentColor() == QColor::fromRgbF(0.2f, 0.4f, 0.6f); }));
    EXPECT_EQ(appearance().colorScheme(), TarrowAppearance::dark);

    // Counted from here because the first reads have published changes too. Three portal changes
    // then have to give exactly three notifications, one each.
    const int before = changes_;
    portal.change("color-scheme", 2u);
    ASSERT_TRUE(waitFor([] { return appearance().colorScheme() == TarrowAppearance::light; }));
    portal.change("contrast", 0u);
    ASSERT_TRUE(waitFor([] { return !appearance().reduceTransparency(); }));
    portal.change("accent-color", accent(2, 0, 0)); // out of range: unset
    ASSERT_TRUE(waitFor([] { return appearance().accentColor() == QColor(0, 120, 215); }));
    EXPECT_EQ(changes_, before + 3);
}

TEST_F(SystemAppearancePortalTests, NoPreferenceFollowsThePalettesWindowColour)
{
    // 0 states no preference, so the window colour decides: 30, 30, 30 counts as dark and 250,
    // 250, 250 as light. Going both ways shows that the palette is followed and not read just
    // once.
    startPortal({{"color-scheme", 0u}});
    QApplication::setPalette(paletteWithWindow(QColor(30, 30, 30), QColor(200, 80, 0)));
    ASSERT_TRUE(waitFor([] { return appearance().colorScheme() == TarrowAppearance::dark; }));
    EXPECT_EQ(appearance().accentColor(), QColor(200, 80, 0));
    QApplication::setPalette(paletteWithWindow(QColor(250, 250, 250), QColor(200, 80, 0)));
    ASSERT_TRUE(waitFor([] { return appearance().colorScheme() == TarrowAppearance::light; }));
    EXPECT_FALSE(appearance().reduceTransparency());
}

TEST_F(SystemAppearancePortalTests, WithoutPortalThePaletteDecides)
{
    // startPortal is not called, so there is no reader either. The palette from SetUp was light,
    // so dark can only come from this new one.
    QApplication::setPalette(paletteWithWindow(QColor(20, 20, 20), QColor(10, 200, 10)));
    ASSERT_TRUE(waitFor([] { return appearance().colorScheme() == TarrowAppearance::dark; }));
    EXPECT_EQ(appearance().accentColor(), QColor(10, 200, 10));
    EXPECT_FALSE(appearance().reduceTransparency());
}

} // namespace

#include "SystemAppearancePortalTests.moc"
