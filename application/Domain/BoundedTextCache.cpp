#include "Domain/BoundedTextCache.h"

BoundedTextCache::BoundedTextCache(std::size_t countLimit, std::size_t totalCostLimit)
    : countLimit_(countLimit), totalCostLimit_(totalCostLimit)
{
}

std::optional<std::string> BoundedTextCache::value(const std::string& key)
{
    std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) {
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->text;
}

void BoundedTextCache::insert(const std::string& key, std::string text)
{
    std::lock_guard lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
        totalCost_ -= found->second->text.size();
        entries_.erase(found->second);
        index_.erase(found);
    }
    if (text.size() > totalCostLimit_ || countLimit_ == 0) {
        return;
    }
    while (entries_.size() >= countLimit_ || totalCost_ + text.size() > totalCostLimit_) {
        dropLeastRecentlyUsed();
    }
    totalCost_ += text.size();
    entries_.push_front(Entry{key, std::move(text)});
    index_.emplace(key, entries_.begin());
}

std::size_t BoundedTextCache::count() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t BoundedTextCache::totalCost() const
{
    std::lock_guard lock(mutex_);
    return totalCost_;
}

void BoundedTextCache::dropLeastRecentlyUsed()
{
    const auto& oldest = entries_.back();
    totalCost_ -= oldest.text.size();
    index_.erase(oldest.key);
    entries_.pop_back();
}
