#pragma once

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace vellora {

// A small map that keeps the order in which keys were first inserted. Tag maps hold a handful of
// entries, so a vector with linear look-up is both the smallest and the fastest form.
template <typename Value> class OrderedMap
{
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    const Value *find(QStringView key) const
    {
        const auto it = locate(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool contains(QStringView key) const { return find(key) != nullptr; }

    // An existing key keeps its place; a new key goes last.
    void set(const QString &key, Value value)
    {
        auto it =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.first == key; });
        if (it != entries_.end())
            it->second = std::move(value);
        else
            entries_.emplace_back(key, std::move(value));
    }
    bool remove(QStringView key)
    {
        const auto it = locate(key);
        if (it == entries_.end())
            return false;
        entries_.erase(it);
        return true;
    }
    void clear() { entries_.clear(); }
    // Gives back room kept for entries that were never added (records held by the thousand).
    void shrink_to_fit() { entries_.shrink_to_fit(); }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    friend bool operator==(const OrderedMap &, const OrderedMap &) = default;

private:
    const_iterator locate(QStringView key) const
    {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.first == key; });
    }

    std::vector<Entry> entries_;
};

} // namespace vellora
