#pragma once

#include "core/Ref.h"

#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace kiln {

// A hash map from keys to Ref pointers that counts what it holds: each
// stored value is retained once and released when it is replaced, erased,
// or the map is cleared or destroyed. Iteration follows the table's order.
template <class K, class V>
class Map {
public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map()
    {
        _data.max_load_factor(1.0f);
    }

    explicit Map(ssize_t capacity)
    {
        _data.max_load_factor(1.0f);
        if (capacity > 0) {
            _data.reserve(static_cast<size_t>(capacity));
        }
    }

    Map(const Map<K, V>& other)
    {
        _data.max_load_factor(other._data.max_load_factor());
        _data = other._data;
        addRefForAllObjects();
    }

    Map(Map<K, V>&& other) noexcept : _data(std::move(other._data))
    {
        other._data.clear();
    }

    ~Map()
    {
        clear();
    }

    Map<K, V>& operator=(const Map<K, V>& other)
    {
        if (this != &other) {
            clear();
            _data.max_load_factor(other._data.max_load_factor());
            _data = other._data;
            addRefForAllObjects();
        }
        return *this;
    }

    Map<K, V>& operator=(Map<K, V>&& other) noexcept
    {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t bucketCount() const { return static_cast<ssize_t>(_data.bucket_count()); }
    void reserve(ssize_t capacity)
    {
        if (capacity > 0) {
            _data.reserve(static_cast<size_t>(capacity));
        }
    }

    // The object under the key, or null; changes no count.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) {
            result.push_back(entry.first);
        }
        return result;
    }

    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                result.push_back(entry.first);
            }
        }
        return result;
    }

    // Stores the object under the key. The new object is retained before the
    // old one is released, so storing the same object again is harmless.
    void insert(const K& key, V object)
    {
        if (object == nullptr) {
            return;
        }
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            _data.erase(it);
            old->release();
        }
        _data.emplace(key, object);
    }

    // 1 when an entry was removed (its value released), 0 for an absent key.
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end()) {
            return 0;
        }
        V old = it->second;
        _data.erase(it);
        old->release();
        return 1;
    }

    iterator erase(const_iterator position)
    {
        if (position == _data.cend()) {
            return _data.end();
        }
        V old = position->second;
        iterator next = _data.erase(position);
        old->release();
        return next;
    }

    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys) {
            erase(key);
        }
    }

    // Releases every value in iteration order, then drops all entries.
    void clear()
    {
        for (auto& entry : _data) {
            entry.second->release();
        }
        _data.clear();
    }

private:
    void addRefForAllObjects()
    {
        for (auto& entry : _data) {
            entry.second->retain();
        }
    }

    RefMap _data;
};

} // namespace kiln
