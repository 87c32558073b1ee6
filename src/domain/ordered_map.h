#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kivoru {

// A small map that keeps its entries in insertion order; setting an existing key replaces
// its value in place. Meant for the handful of entries of a settings record, so lookups
// are linear.
template <typename K, typename V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &e : entries)
            set(e.first, e.second);
    }

    void set(const K &key, V value)
    {
        if (auto it = findEntry(key); it != m_entries.end())
            it->second = std::move(value);
        else
            m_entries.emplace_back(key, std::move(value));
    }

    // True when the key was present.
    bool remove(const K &key)
    {
        auto it = findEntry(key);
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }

    // The value of the key, or nullptr.
    const V *find(const K &key) const
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }

    bool contains(const K &key) const { return find(key) != nullptr; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // Equal when they hold the same entries in the same order.
    friend bool operator==(const OrderedMap &a,
                           const OrderedMap &b) requires std::equality_comparable<K> && std::equality_comparable<V>
    {
        return a.m_entries == b.m_entries;
    }

private:
    typename std::vector<Entry>::iterator findEntry(const K &key)
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
    }

    std::vector<Entry> m_entries;
};

} // namespace kivoru
