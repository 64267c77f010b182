/*
 * Checks the text a history row shows: a line with the source and time, a shortened preview, and
 * when its controls are revealed. The time depends on both the process's time zone and the locale,
 * so the test fixes the first for its duration and passes in the second. The preview tests use
 * limits of a few units, placed so that the cut falls inside a character.
 */
#include "Views/History/OrvaneHistoryRowModel.h"

#include <QTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets the process's time zone for one test and restores it.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* previous = std::getenv("TZ")) {
            // Copied into a string, because the pointer from getenv may no longer hold the old
            // value once setenv runs.
            previous_ = previous;
        }
        setenv("TZ", zone, 1);
        // Makes the C library read the changed variable; the destructor needs the same call after
        // restoring it.
        tzset();
    }
    ~TimeZoneScope()
    {
        // A variable that was unset before is removed again, since an empty one would not be the
        // same state.
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

OrvaneHistoryItem itemFrom(std::optional<CopySourceApplication> source, double createdAt, double updatedAt)
{
    return OrvaneHistoryItem(Uuid::random(), "Copied text", CopyMetadata{.sourceApplication = std::move(source)}, {},
                             Date{createdAt}, Date{updatedAt});
}

TEST(OrvaneHistoryRowModelTest, MetadataLineNamesTheSourceAndTheLocalTimeOfTheLastUpdate)
{
    const TimeZoneScope zone("Asia/Tokyo"); // UTC+9, no daylight saving
    // 2026-03-01 04:05:00 UTC is 13:05 in Tokyo; created a day and more earlier.
    const double updated = 1'772'337'900;
    // Thirty hours earlier is 07:05 in Tokyo, so a line built from the creation time would differ
    // from the expected 13:05.
    const double created = updated - 30 * 3600;
    const CopySourceApplication named{.bundleIdentifier = "org.example.Editor", .localizedName = "Editor"};
    const CopySourceApplication identified{.bundleIdentifier = "org.example.Viewer"};
    const CopySourceApplication anonymous{};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Built by QLocale because the space before PM varies between versions of the locale data. The
    // two assertions below make sure that it is still 1:05 in the afternoon.
    const QString englishTime = english.toString(QTime(13, 5), QLocale::ShortFormat);
    ASSERT_TRUE(englishTime.startsWith("1:05")) << englishTime.toStdString();
    ASSERT_TRUE(englishTime.endsWith("PM"));

    struct Case {
        std::optional<CopySourceApplication> source;
        QLocale locale;
        QString line;
    };
    // The source falls back from name to identifier to a fixed text. Having no source at all is a
    // separate case: the line is then the time alone, with no separator.
    const Case cases[] = {
        {std::nullopt, english, englishTime},
        {std::nullopt, german, "13:05"},
        {named, english, "Editor \u00B7 " + englishTime},
        {named, german, "Editor \u00B7 13:05"},
        {identified, german, "org.example.Viewer \u00B7 13:05"},
        {anonymous, german, "Unknown application \u00B7 13:05"},
    };
    for (const Case& entry : cases) {
        const auto row = OrvaneHistoryRowModel::make(itemFrom(entry.source, created, updated), entry.locale);
        EXPECT_EQ(row.metadataLine, entry.line);
        EXPECT_EQ(row.preview, "Copied text");
        EXPECT_EQ(row.accessibilityLabel, "Copied text, " + entry.line);
    }
}

TEST(OrvaneHistoryRowModelTest, PreviewIsABoundedPrefixCutBetweenGraphemes)
{
    const std::string huge(200'000, 'a');
    // For plain letters, one byte is one unit of the result, so the size equals the limit exactly.
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix(huge).size(), OrvaneHistoryRowModel::previewCharacterLimit);

    // "e" and a combining acute accent straddle the limit: both go.
    const std::string accented = std::string(3, 'x') + "e\u0301" + "yz";
    // The limit of 4 would fall between "e" and its accent, so the cut moves back to 3.
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix(accented, 4), "xxx");
    // A four-byte character near the byte cut is never split.
    const std::string emoji = std::string(2, 'x') + "\U0001F600\U0001F600\U0001F600";
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix(emoji, 2), "xx");
    // The limit counts UTF-16 units: two letters and one emoji of two units make 4. Counting whole
    // characters would have let a second emoji in.
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix(emoji, 4), QString::fromUtf8("xx\U0001F600"));
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix("short", 4), "shor");
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix("", 4), "");
    // Four letters of two bytes each lie well under the default limit, so the text comes back
    // unchanged.
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
    EXPECT_EQ(OrvaneHistoryRowModel::boundedPrefix(hebrew), QString::fromUtf8(hebrew.c_str()));
}

TEST(OrvaneHistoryRowModelTest, RevealedWhileHoveredFocusedOrItsMenuIsOpen)
{
    // Each of the three reasons is tried alone, so none of them depends on another.
    EXPECT_FALSE(OrvaneHistoryRowModel::isRevealed(false, false, false));
    EXPECT_TRUE(OrvaneHistoryRowModel::isRevealed(true, false, false));
    EXPECT_TRUE(OrvaneHistoryRowModel::isRevealed(false, true, false));
    EXPECT_TRUE(OrvaneHistoryRowModel::isRevealed(false, false, true));
}

} // namespace
