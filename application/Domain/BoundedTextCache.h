#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Texts under text keys, within a limit on the number of entries and one on their total
// cost, the UTF-8 byte count of the texts. Storing past a limit drops the least recently
// used entries; a text that alone exceeds the cost limit is not kept. Safe to use from
// any thread.
class BoundedTextCache {
public:
    BoundedTextCache(std::size_t countLimit, std::size_t totalCostLimit);

    std::optional<std::string> value(const std::string& key);
    void insert(const std::string& key, std::string text);

    std::size_t count() const;
    std::size_t totalCost() const;

private:
    struct Entry {
        std::string key;
        std::string text;
    };

    void dropLeastRecentlyUsed();

    const std::size_t countLimit_;
    const std::size_t totalCostLimit_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t totalCost_ = 0;
};
