/*
 * Checks the reading and storing rules that a key-value settings store applies on top of its
 * backend, using an in-memory map as that backend. Tests put values straight into the map to reach
 * the readers without the checks made by set(), and go through set() when those checks are the
 * subject. Strict reads return a value only if it has the requested kind, while the lenient
 * readings convert between kinds. The last test joins the store to a published value, whose
 * observers must hear of a change even when the store refuses it.
 */
#include "Support/JsonEncodingError.h"
#include "Support/StoredPublished.h"
#include "Support/UserDefaults.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Value = UserDefaultsValue;
using Array = UserDefaultsValue::Array;
using Data = UserDefaultsValue::Data;
using namespace std::string_literals;

// The smallest store: a map, so the tests see only the shared reading rules.
class MapUserDefaults final : public UserDefaults {
public:
    // An absent key gives nullopt; a stored value is returned as a copy, so the caller cannot
    // alter the map through it.
    std::optional<Value> value(std::string_view key) const override
    {
        const auto stored = values.find(key);
        return stored == values.end() ? std::nullopt : std::optional(stored->second);
    }
    // The key is copied into a string because erase, unlike find, does not take a string_view
    // here. Removing an absent key does nothing.
    void remove(std::string_view key) override { values.erase(std::string(key)); }

    // Public so that tests can plant and inspect values directly. The transparent comparator
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, Value, std::less<>> values;

protected:
    // Overwrites an existing entry. It checks nothing itself: refused values have to be stopped by
    // the inherited set() before they get here.
    void store(std::string_view key, const Value& value) override { values.insert_or_assign(std::string(key), value); }
};

// Plants the row's value under "key", or leaves the key absent for nullopt. It bypasses set(), and
// since emplace keeps an existing entry, it needs a store that does not hold the key yet.
void holding(MapUserDefaults& defaults, const std::optional<Value>& stored)
{
    if (stored) {
        defaults.values.emplace("key", *stored);
    }
}

// Expected result of each strict reader for one stored value. Fields a row leaves out are nullopt,
// so naming only .number also demands that the other readers find nothing.
struct TypedReadCase {
    std::optional<Value> stored;
    std::optional<double> number;
    std::optional<bool> flag;
    std::optional<std::string> text;
    std::optional<std::string> data;
    std::optional<std::vector<std::string>> texts;
};

// Expected lenient readings of one stored value. The boolean always has an answer, false when
// nothing fits, whereas the text may be missing.
struct ReadingCase {
    std::optional<Value> stored;
    bool boolReading;
    std::optional<std::string> stringReading;
};

} // namespace

TEST(UserDefaults, TypedReadsGiveOnlyAValueOfTheirOwnKind)
{
    // No conversion happens: the text "15" is not a number and true is not 1. A list reads as
    // texts only if each element is text, so one number among them voids the whole list. The s
    // suffix on the data literal keeps its leading zero byte, which would otherwise end the
    // string.
    const std::vector<TypedReadCase> cases = {
        {.stored = std::nullopt},
        {.stored = Value{0.3}, .number = 0.3},
        {.stored = Value{true}, .flag = true},
        {.stored = Value{false}, .flag = false},
        {.stored = Value{"15"}, .text = "15"},
        {.stored = Value{""s}, .text = ""},
        {.stored = Value{Data{"\0\xff"s}}, .data = "\0\xff"s},
        {.stored = Value{Array{Value{"a"}, Value{"b"}}}, .texts = std::vector<std::string>{"a", "b"}},
        {.stored = Value{Array{}}, .texts = std::vector<std::string>{}},
        {.stored = Value{Array{Value{"a"}, Value{1.0}}}},
        {.stored = Value{Array{Value{Array{Value{"a"}}}}}},
    };
    for (const auto& row : cases) {
        MapUserDefaults defaults;
        holding(defaults, row.stored);
        // The rows share one key, so the trace tells them apart by the index of the kind held.
        SCOPED_TRACE(row.stored ? std::to_string(row.stored->value.index()) : "absent");
        EXPECT_EQ(defaults.doubleValue("key"), row.number);
        EXPECT_EQ(defaults.boolValue("key"), row.flag);
        EXPECT_EQ(defaults.stringValue("key"), row.text);
        EXPECT_EQ(defaults.dataValue("key"), row.data);
        EXPECT_EQ(defaults.stringArrayValue("key"), row.texts);
        EXPECT_EQ(defaults.value("key"), row.stored);
    }
}

TEST(UserDefaults, LenientBooleanAndTextReadings)
{
    // Numbers are true unless zero. Text is true for "yes" or "true" in either case, or for a
    // whole number other than zero with an optional sign: "+02" is true, "-00" and "1.5" are
    // false, and a leading space spoils the match. As text, booleans become "1" or "0" and 15.0
    // loses its fraction.
    const std::vector<ReadingCase> cases = {
        {std::nullopt, false, std::nullopt},
        {Value{true}, true, "1"},
        {Value{false}, false, "0"},
        {Value{0.3}, true, "0.3"},
        {Value{15.0}, true, "15"},
        {Value{-2.5}, true, "-2.5"},
        {Value{0.0}, false, "0"},
        {Value{1e20}, true, "1e+20"},
        {Value{"YES"}, true, "YES"},
        {Value{"yes"}, true, "yes"},
        {Value{"True"}, true, "True"},
        {Value{"1"}, true, "1"},
        {Value{"-3"}, true, "-3"},
        {Value{"+02"}, true, "+02"},
        {Value{"NO"}, false, "NO"},
        {Value{"false"}, false, "false"},
        {Value{"0"}, false, "0"},
        {Value{"-00"}, false, "-00"},
        {Value{"1.5"}, false, "1.5"},
        {Value{" yes"}, false, " yes"},
        {Value{"+"}, false, "+"},
        {Value{""s}, false, ""},
        {Value{Data{"1"}}, false, std::nullopt},
        {Value{Array{Value{true}}}, false, std::nullopt},
    };
    for (const auto& row : cases) {
        MapUserDefaults defaults;
        holding(defaults, row.stored);
        SCOPED_TRACE(row.stringReading.value_or("(no text)"));
        EXPECT_EQ(defaults.boolReading("key"), row.boolReading);
        EXPECT_EQ(defaults.stringReading("key"), row.stringReading);
    }
}

TEST(UserDefaults, SetRefusesValuesThatCannotBeStoredAndKeepsTheOldValue)
{
    // The check has to descend into nested lists, where the not-a-number value sits two levels
    // deep, and to reject text that is not valid UTF-8, such as a lone E9 or the overlong pair C0
    // AF.
    const std::vector<Value> refused = {
        Value{std::numeric_limits<double>::quiet_NaN()},
        Value{std::numeric_limits<double>::infinity()},
        Value{-std::numeric_limits<double>::infinity()},
        Value{Array{Value{1.0}, Value{Array{Value{std::numeric_limits<double>::quiet_NaN()}}}}},
        Value{"caf\xe9"},
        Value{Array{Value{"\xc0\xaf"}}},
    };
    for (const auto& value : refused) {
        MapUserDefaults defaults;
        // An older value is planted first to prove that the check runs before anything is
        // overwritten.
        defaults.values.emplace("key", Value{1.0});
        EXPECT_THROW(defaults.set("key", value), JsonEncodingError);
        EXPECT_EQ(defaults.value("key"), Value{1.0});
    }

    MapUserDefaults defaults;
    // Keys obey the same UTF-8 rule as text, even when the value itself is fine.
    EXPECT_THROW(defaults.set("k\xff", Value{1.0}), JsonEncodingError);
    EXPECT_TRUE(defaults.values.empty());

    // Bytes are not text: any byte may be stored.
    defaults.set("bytes", Value{Data{"\xff\xfe"}});
    EXPECT_EQ(defaults.dataValue("bytes"), "\xff\xfe");
}

TEST(UserDefaults, AStoredPublishedValueThatCannotBeStoredStaysPublishedWithoutThrowing)
{
    MapUserDefaults defaults;
    defaults.values.emplace("instructions", Value{"stored"});
    // The last argument turns the published string into the value to be stored, so the malformed
    // text reaches the store's check.
    StoredPublished<std::string> instructions(defaults, "instructions", "stored",
                                              [](const std::string& text) { return Value{text}; });
    std::vector<std::string> seen;
    const auto subscription = instructions.observe([&](const std::string& text) { seen.push_back(text); });

    EXPECT_NO_THROW(instructions.set("caf\xe9"));
    EXPECT_EQ(instructions.value(), "caf\xe9");
    // Exactly one entry: subscribing did not report the current value, and the failed write did
    // not suppress the notification.
    EXPECT_EQ(seen, std::vector<std::string>{"caf\xe9"});
    EXPECT_EQ(defaults.stringValue("instructions"), "stored");

    // An earlier refusal leaves no lasting effect; the next storable text is written through
    // again.
    instructions.set("caf\xc3\xa9");
    EXPECT_EQ(defaults.stringValue("instructions"), "caf\xc3\xa9");
}
