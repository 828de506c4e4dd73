#pragma once

#include <QtGlobal>

#include <map>
#include <utility>

namespace mirelto {

// A map of one device's keyed items that holds at most `cap` of them: storing
// a new key beyond the cap drops the key stored or replaced longest ago. An
// app naming ever new keys therefore cannot grow it without bound, while the
// items a panel is looking at, being the recent ones, stay.
template <typename K, typename V>
class RecentMap {
public:
    using const_iterator = typename std::map<K, V>::const_iterator;

    explicit RecentMap(qsizetype cap) : cap_(cap) {}

    qsizetype cap() const { return cap_; }
    qsizetype size() const { return qsizetype(items_.size()); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::map<K, V>& items() const { return items_; }

    const V* find(const K& key) const
    {
        const auto it = items_.find(key);
        return it == items_.end() ? nullptr : &it->second;
    }
    bool contains(const K& key) const { return items_.count(key) > 0; }

    // Stores the value as the newest item, in place of an earlier one of the key.
    void put(const K& key, V value)
    {
        if (const auto s = stamps_.find(key); s != stamps_.end()) {
            order_.erase(s->second);
            s->second = next_;
        } else {
            stamps_.emplace(key, next_);
        }
        order_.emplace(next_++, key);
        items_.insert_or_assign(key, std::move(value));
        while (size() > cap_ && !order_.empty()) {
            const auto oldest = order_.begin();
            items_.erase(oldest->second);
            stamps_.erase(oldest->second);
            order_.erase(oldest);
        }
    }

    bool erase(const K& key)
    {
        const auto s = stamps_.find(key);
        if (s == stamps_.end())
            return false;
        order_.erase(s->second);
        stamps_.erase(s);
        items_.erase(key);
        return true;
    }

    // Removes the items for which pred(key, value) holds; gives their count.
    template <typename P>
    qsizetype eraseIf(P&& pred)
    {
        qsizetype removed = 0;
        for (auto it = items_.begin(); it != items_.end();) {
            if (pred(it->first, it->second)) {
                const auto s = stamps_.find(it->first);
                order_.erase(s->second);
                stamps_.erase(s);
                it = items_.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

    void clear()
    {
        items_.clear();
        stamps_.clear();
        order_.clear();
    }

private:
    qsizetype cap_;
    quint64 next_ = 0;
    std::map<K, V> items_;
    std::map<K, quint64> stamps_;
    std::map<quint64, K> order_;
};

} // namespace mirelto
