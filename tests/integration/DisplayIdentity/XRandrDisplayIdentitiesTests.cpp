#include "TarrowKit/System/TarrowScreenLocator.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/XRandrDisplayIdentities.h"
#include "linux/x11/XcbConnection.h"

#include "EdidFixture.h"
#include "RandrTestMonitors.h"
#include "WaitUntil.h"

#include <xcb/randr.h>

#include <gtest/gtest.h>

namespace {

using Preference = TarrowDisplayPreference;

// Xvfb has one output, "screen", in one monitor of the same name, and no EDID: a test gives
// it one and takes it away again, or splits the screen in two monitors.
class XRandrDisplayIdentitiesTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Monitors a test made leave Qt's screens a moment after the test.
        ASSERT_TRUE(waitUntil([&] { return screens.screens().size() == 1; }));
        const std::vector<TarrowScreen> all = screens.screens();
        ASSERT_EQ(all.size(), 1u);
        screen = all.front();
        const std::optional<std::uint32_t> id = identities.displayID(screen);
        ASSERT_TRUE(id) << "no RandR monitor named " << screen.name.toStdString();
        display = *id;
        const std::optional<std::uint32_t> connector = identities.output(display);
        ASSERT_TRUE(connector);
        output = *connector;
    }

    void TearDown() override
    {
        xcb_randr_delete_output_property(x.get(), output, x.atom("EDID"));
        x.flush();
    }

    void setEdid(const QByteArray& edid)
    {
        const xcb_void_cookie_t cookie = xcb_randr_change_output_property_checked(
            x.get(), output, x.atom("EDID"), XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
            static_cast<std::uint32_t>(edid.size()), edid.constData());
        xcb_generic_error_t* error = xcb_request_check(x.get(), cookie);
        ASSERT_EQ(error, nullptr) << "X error " << int(error->error_code);
    }

    std::optional<QString> located(const Preference& preference) const
    {
        const std::optional<TarrowScreen> found = TarrowScreenLocator::screen(preference, screens, identities);
        return found ? std::optional(found->name) : std::nullopt;
    }

    QtTarrowScreens screens;
    XcbConnection x;
    XRandrDisplayIdentities identities{x};
    TarrowScreen screen;
    std::uint32_t display = 0;
    std::uint32_t output = 0;
};

// A display without EDID is known by its connector's name, under a namespace of its own: the
// identifiers stay what they were on every release.
TEST_F(XRandrDisplayIdentitiesTests, AnOutputWithoutEdidIsKnownByItsConnector)
{
    const std::string byConnector = "75B491A3-5750-51F0-BF64-4A880A169C69";
    EXPECT_EQ(identities.uuid(display), byConnector);
    EXPECT_FALSE(identities.isBuiltIn(display));
    EXPECT_EQ(identities.name(display), "screen");
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{{byConnector, "screen", false}}));
    EXPECT_EQ(located(Preference::specific(byConnector)), screen.name);
    EXPECT_EQ(located(Preference::specific("A59DEC97-8986-52F8-8B5B-604A5ADD73E1")), screen.name);

    // Data that is not an EDID counts as none.
    setEdid(QByteArray(128, '\x00'));
    EXPECT_EQ(identities.uuid(display), byConnector);
    EXPECT_EQ(identities.name(display), "screen");

    // Numbers that are no display of this server have no identity at all.
    EXPECT_EQ(identities.uuid(0x7fffff), std::nullopt);
    EXPECT_FALSE(identities.isBuiltIn(0x7fffff));
    EXPECT_EQ(identities.name(0x7fffff), "");
    EXPECT_EQ(identities.displayID(TarrowScreen{.name = "DP-9"}), std::nullopt);
}

// Two screens without EDID, one on the output and one on a monitor with no output at all (as
// a split screen or some virtual machines give), are both listed, each with its own identifier.
TEST_F(XRandrDisplayIdentitiesTests, TwoScreensWithoutEdidAreBothListed)
{
    RandrTestMonitors monitors;
    ASSERT_TRUE(monitors.add("Virtual-1", QRect(0, 0, 640, 800), "screen"));
    ASSERT_TRUE(monitors.add("Virtual-2", QRect(640, 0, 640, 800), std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return screens.screens().size() == 2; })) << "Qt shows both monitors";

    const std::string first = "75B491A3-5750-51F0-BF64-4A880A169C69";
    const std::string second = "04415595-ED26-5099-8A82-5CC39EF8B542";
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{{first, "screen", false}, {second, "Virtual-2", false}}));
    EXPECT_EQ(located(Preference::specific(second)), "Virtual-2");
    EXPECT_EQ(located(Preference::specific(first)), "Virtual-1");

    // An EDID on the output gives it its EDID identifier; the other screen keeps its own.
    setEdid(edidFixture(1));
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{
                  {"A59DEC97-8986-52F8-8B5B-604A5ADD73E1", "ORVANE 27Q", false}, {second, "Virtual-2", false}}));
}

TEST_F(XRandrDisplayIdentitiesTests, TheEdidGivesTheIdentifierAndTheProductName)
{
    setEdid(edidFixture(1));
    const std::string first = "A59DEC97-8986-52F8-8B5B-604A5ADD73E1";
    EXPECT_EQ(identities.uuid(display), first);
    EXPECT_EQ(identities.name(display), "ORVANE 27Q");
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{{first, "ORVANE 27Q", false}}));
    EXPECT_EQ(located(Preference::specific(first)), screen.name);

    // The same model with another serial number is another display.
    setEdid(edidFixture(2));
    EXPECT_EQ(identities.uuid(display), "A1DFCC3F-1CEE-5B23-85BF-90F564E3C37B");
    EXPECT_EQ(identities.name(display), "ORVANE 27Q");
}

} // namespace
