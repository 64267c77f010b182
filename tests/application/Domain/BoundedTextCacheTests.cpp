#include "Domain/BoundedTextCache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(BoundedTextCache, CountLimitDropsTheLeastRecentlyUsed)
{
    BoundedTextCache cache(3, 1'000);
    cache.insert("a", "A");
    cache.insert("b", "B");
    cache.insert("c", "C");
    EXPECT_EQ(cache.value("a"), "A"); // "b" is now the least recently used
    cache.insert("d", "D");

    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.value("b"), std::nullopt);
    EXPECT_EQ(cache.value("a"), "A");
    EXPECT_EQ(cache.value("c"), "C");
    EXPECT_EQ(cache.value("d"), "D");
}

TEST(BoundedTextCache, CostIsTheUtf8ByteCountAndKeepsToItsLimit)
{
    BoundedTextCache cache(100, 10);
    cache.insert("umlauts", "\u00E4\u00F6\u00FC"); // 6 bytes, 3 characters
    EXPECT_EQ(cache.totalCost(), 6u);

    cache.insert("four", "1234"); // exactly at the limit
    EXPECT_EQ(cache.totalCost(), 10u);
    EXPECT_EQ(cache.count(), 2u);

    cache.insert("one", "x"); // drops the oldest
    EXPECT_EQ(cache.value("umlauts"), std::nullopt);
    EXPECT_EQ(cache.totalCost(), 5u);

    cache.insert("four", "12"); // replacing an entry replaces its cost
    EXPECT_EQ(cache.totalCost(), 3u);
    EXPECT_EQ(cache.value("four"), "12");

    cache.insert("huge", std::string(11, 'h')); // alone over the limit: not kept, nothing else lost
    EXPECT_EQ(cache.value("huge"), std::nullopt);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.totalCost(), 3u);
}
