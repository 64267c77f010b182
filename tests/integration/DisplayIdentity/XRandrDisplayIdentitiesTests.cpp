#include "TarrowKit/System/TarrowScreenLocator.h"
#include "linux/QtTarrowScreens.h"
#include "linux/XRandrDisplayIdentities.h"
#include "linux/XcbConnection.h"

#include "EdidFixture.h"

#include <xcb/randr.h>

#include <gtest/gtest.h>

namespace {

using Preference = TarrowDisplayPreference;

// Xvfb has one output, "screen", in one monitor of the same name, and no EDID: a test gives
// it one and takes it away again.
class XRandrDisplayIdentitiesTests : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<TarrowScreen> all = screens.screens();
        ASSERT_EQ(all.size(), 1u);
        screen = all.front();
        const std::optional<std::uint32_t> id = identities.displayID(screen);
        ASSERT_TRUE(id) << "no RandR monitor named " << screen.name.toStdString();
        output = *id;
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
    std::uint32_t output = 0;
};

TEST_F(XRandrDisplayIdentitiesTests, AnOutputWithoutEdidHasNoIdentifierAndTheFallbacksPickIt)
{
    EXPECT_EQ(identities.uuid(output), std::nullopt);
    EXPECT_FALSE(identities.isBuiltIn(output));
    EXPECT_EQ(identities.name(output), "screen");
    EXPECT_TRUE(TarrowScreenLocator::connectedDisplays(screens, identities).empty());
    EXPECT_EQ(located(Preference::builtIn()), screen.name);
    EXPECT_EQ(located(Preference::main()), screen.name);
    EXPECT_EQ(located(Preference::specific("A59DEC97-8986-52F8-8B5B-604A5ADD73E1")), screen.name);

    // Data that is not an EDID gives no identifier either.
    setEdid(QByteArray(128, '\x00'));
    EXPECT_EQ(identities.uuid(output), std::nullopt);
    EXPECT_EQ(identities.name(output), "screen");

    // Numbers that are no output of this server have no identity at all.
    EXPECT_EQ(identities.uuid(0x7fffff), std::nullopt);
    EXPECT_FALSE(identities.isBuiltIn(0x7fffff));
    EXPECT_EQ(identities.name(0x7fffff), "");
    EXPECT_EQ(identities.displayID(TarrowScreen{.name = "DP-9"}), std::nullopt);
}

TEST_F(XRandrDisplayIdentitiesTests, TheEdidGivesTheIdentifierAndTheProductName)
{
    setEdid(edidFixture(1));
    const std::string first = "A59DEC97-8986-52F8-8B5B-604A5ADD73E1";
    EXPECT_EQ(identities.uuid(output), first);
    EXPECT_EQ(identities.name(output), "ORVANE 27Q");
    EXPECT_EQ(TarrowScreenLocator::connectedDisplays(screens, identities),
              (std::vector<TarrowScreenLocator::DisplayInfo>{{first, "ORVANE 27Q", false}}));
    EXPECT_EQ(located(Preference::specific(first)), screen.name);

    // The same model with another serial number is another display.
    setEdid(edidFixture(2));
    EXPECT_EQ(identities.uuid(output), "A1DFCC3F-1CEE-5B23-85BF-90F564E3C37B");
    EXPECT_EQ(identities.name(output), "ORVANE 27Q");
}

} // namespace
