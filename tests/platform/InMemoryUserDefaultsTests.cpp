/*
 * Checks that the in-memory store logs its writes and removals in call order, while initial values
 * and reads leave no trace in the log.
 */
#include "fake/InMemoryUserDefaults.h"

#include "Support/JsonEncodingError.h"

#include <gtest/gtest.h>

#include <limits>

TEST(InMemoryUserDefaults, LogsEveryCallAfterConstructionInOrder)
{
    using Write = InMemoryUserDefaults::Write;
    InMemoryUserDefaults defaults({{"stored", UserDefaultsValue{1.0}}});
    EXPECT_EQ(defaults.doubleValue("stored"), 1.0);
    EXPECT_TRUE(defaults.writes().empty());

    defaults.set("flag", UserDefaultsValue{true});
    // Setting the same value again is logged again, and so is removing a key that does not exist.
    defaults.set("flag", UserDefaultsValue{true});
    defaults.remove("stored");
    defaults.remove("missing");
    // JSON has no NaN, so the call throws, and it leaves neither a log entry nor a stored value
    // behind.
    EXPECT_THROW(defaults.set("bad", UserDefaultsValue{std::numeric_limits<double>::quiet_NaN()}), JsonEncodingError);

    const std::vector<Write> expected = {
        {"flag", UserDefaultsValue{true}},
        {"flag", UserDefaultsValue{true}},
        {"stored", std::nullopt},
        {"missing", std::nullopt},
    };
    EXPECT_EQ(defaults.writes(), expected);
    EXPECT_EQ(defaults.values(), (InMemoryUserDefaults::Values{{"flag", UserDefaultsValue{true}}}));
}
