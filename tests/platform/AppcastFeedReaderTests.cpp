/*
 * Checks how an update feed in XML is turned into at most one offer: the highest version above the
 * running build whose item is complete. Small builders assemble feeds from item fields, and one
 * helper runs the reader with a fixed build and URL rule, so a test states only what differs.
 * Having nothing to offer gives an empty result, while a feed that cannot be accepted as XML
 * throws.
 */
#include "Support/DescribedError.h"
#include "linux/updates/AppcastFeedReader.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Base64 of 64 equal bytes; the reader decodes it, so the expected signature further down is the
// 64 raw characters.
const std::string signature = QByteArray(64, 's').toBase64().toStdString();

std::string item(const std::string& fields)
{
    return "<item>" + fields + "</item>";
}

// Declares a second namespace so that a test can offer a version element with the right local name
// in the wrong namespace.
std::string feedOf(const std::string& items)
{
    return R"(<rss version="2.0" xmlns:orvane="https://orvane.org/xml/appcast" xmlns:other="https://example.org/x"><channel>)"
           + items + "</channel></rss>";
}

// By default a complete, signed enclosure; a test replaces the length or the URL to spoil just
// that part.
std::string enclosure(const std::string& length = "42", const std::string& url = "https://updates.example.org/o.tar.gz")
{
    return "<enclosure url=\"" + url + "\" length=\"" + length + "\" orvane:signature=\"" + signature + "\"/>";
}

// The build is fixed at 1.4.0, and the callback decides which download URLs are acceptable, here
// those starting with https.
std::optional<AppcastItem> offer(const std::string& feed)
{
    return AppcastFeedReader::newestOffer(feed, "1.4.0",
                                          [](const std::string& url) { return url.starts_with("https://"); });
}

} // namespace

TEST(AppcastFeedReader, ComparesDottedVersionsNumerically)
{
    // Parts compare as numbers, so 1.10 is above 1.9 because 10 > 9, and missing parts count as
    // zero, which makes 2 equal 2.0.0. If a side is not purely dotted numbers, there is no order
    // at all instead of a guess.
    const struct {
        const char* left;
        const char* right;
        std::optional<int> order;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"2", "2.0.0", 0},
        {"1.4.0", "1.4.1", -1},
        {"10.0", "9.99", 1},
        {"1.4-beta", "1.4", std::nullopt},
        {"", "1", std::nullopt},
        {"1..2", "1", std::nullopt},
        {"v2", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(AppcastFeedReader::compareVersions(c.left, c.right), c.order);
    }
}

TEST(AppcastFeedReader, OffersOnlyCompleteItemsAboveTheBuild)
{
    // Items with a defect carry higher versions than the good ones, so skipping a single check
    // would let one of them win. Of the two acceptable items the higher comes first, which also
    // catches a reader that simply keeps the last.
    const auto feed =
        feedOf(item("<orvane:version>9.0</orvane:version><enclosure url=\"https://u.example.org/a\" "
                    "length=\"42\"/>")                                                                    // unsigned
               + item("<orvane:version>8.0</orvane:version>" + enclosure("0"))                            // no length
               + item("<orvane:version>7.0</orvane:version>" + enclosure("42", "http://u.example.org/a")) // refused URL
               + item("<other:version>6.0</other:version>" + enclosure())                                 // no version
               + item("<orvane:version>1.3.9</orvane:version>" + enclosure())                             // older
               + item("<title>Orvane 2.1</title><orvane:version>2.1.0</orvane:version>"
                      "<orvane:displayVersion>2.1</orvane:displayVersion>"
                      + enclosure())
               + item("<orvane:version>2.0.5</orvane:version>" + enclosure()));
    const auto newest = offer(feed);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, "2.1.0");
    EXPECT_EQ(newest->displayVersion, "2.1");
    EXPECT_EQ(newest->title, "Orvane 2.1");
    EXPECT_EQ(newest->itemDescription, std::nullopt);
    EXPECT_EQ(newest->enclosureLength, 42);
    EXPECT_EQ(newest->signature, std::string(64, 's'));

    // Without a display version, the plain version is shown in its place.
    const auto withoutDisplayVersion = offer(feedOf(item("<orvane:version>2.0.5</orvane:version>" + enclosure())));
    ASSERT_TRUE(withoutDisplayVersion);
    EXPECT_EQ(withoutDisplayVersion->displayVersion, "2.0.5");
    EXPECT_EQ(offer(feedOf("")), std::nullopt);
}

TEST(AppcastFeedReader, RefusesMalformedFeedsAndEntityBombs)
{
    // Each entity expands to ten of the one before, so the six levels from b to g turn a single
    // reference into 10^6 copies of the first text.
    std::string bomb =
        R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)";
    const char* previous = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g"};
    for (const char* name : names) {
        // Ten ampersands hold the place of the value until the references are built. The finished
        // references never contain ten in a row, so the search below finds just this placeholder.
        bomb += std::string("<!ENTITY ") + name + " \"" + std::string(10, '&') + "\">";
        std::string repeated;
        for (int i = 0; i < 10; ++i) {
            repeated += std::string("&") + previous + ";";
        }
        bomb.replace(bomb.rfind(std::string(10, '&')), 10, repeated);
        previous = name;
    }
    // The title refers to the outermost entity, which would set off the whole expansion while the
    // item is being read.
    bomb += "]>" + feedOf(item("<title>&g;</title><orvane:version>2.0</orvane:version>" + enclosure()));
    EXPECT_THROW(offer(bomb), DescribedError);
    // A closing tag that does not match must fail the whole feed, not pass as one with nothing to
    // offer.
    EXPECT_THROW(offer("<rss><channel><item></channel></rss>"), DescribedError);
}
