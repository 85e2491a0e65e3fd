#pragma once

#include "core/Ref.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <sys/types.h>
#include <vector>

namespace kiln {

// An ordered sequence of Ref pointers that counts what it holds: every
// occurrence stored is retained once and released once when it leaves.
template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;

    explicit Vector(ssize_t capacity)
    {
        reserve(capacity);
    }

    Vector(std::initializer_list<T> list)
    {
        for (T obj : list) {
            pushBack(obj);
        }
    }

    Vector(const Vector<T>& other) : _data(other._data)
    {
        addRefForAllObjects();
    }

    Vector(Vector<T>&& other) noexcept : _data(std::move(other._data))
    {
        other._data.clear();
    }

    ~Vector()
    {
        clear();
    }

    Vector<T>& operator=(const Vector<T>& other)
    {
        if (this != &other) {
            clear();
            _data = other._data;
            addRefForAllObjects();
        }
        return *this;
    }

    Vector<T>& operator=(Vector<T>&& other) noexcept
    {
        if (this != &other) {
            clear();
            std::vector<T>().swap(_data);
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    // Iteration and plain reads; none of them changes a count.
    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    void reserve(ssize_t n)
    {
        if (n > 0) {
            _data.reserve(static_cast<size_t>(n));
        }
    }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Null when the index lies outside the sequence.
    T at(ssize_t index) const
    {
        if (index < 0 || index >= size()) {
            return nullptr;
        }
        return _data[static_cast<size_t>(index)];
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    ssize_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return std::find(_data.begin(), _data.end(), object) != _data.end(); }

    bool equals(const Vector<T>& other) const { return _data == other._data; }

    // Modifiers. Null objects are ignored: every stored pointer is non-null.
    void pushBack(T object)
    {
        if (object == nullptr) {
            return;
        }
        _data.push_back(object);
        object->retain();
    }

    void pushBack(const Vector<T>& other)
    {
        // Copy first: other may be this very vector.
        std::vector<T> items(other._data);
        for (T obj : items) {
            _data.push_back(obj);
            obj->retain();
        }
    }

    // Inserts before the index; an index equal to the size appends.
    void insert(ssize_t index, T object)
    {
        if (object == nullptr || index < 0 || index > size()) {
            return;
        }
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        if (_data.empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Removes the element at the index; returns the position of the next
    // element (end() for an index outside the sequence).
    iterator erase(ssize_t index)
    {
        if (index < 0 || index >= size()) {
            return _data.end();
        }
        return eraseAt(index);
    }

    iterator erase(iterator position)
    {
        if (position == _data.end()) {
            return position;
        }
        return eraseAt(position - _data.begin());
    }

    iterator erase(iterator first, iterator last)
    {
        const ssize_t index = first - _data.begin();
        std::vector<T> removed(first, last);
        _data.erase(first, last);
        for (T obj : removed) {
            obj->release();
        }
        return _data.begin() + std::min(index, size());
    }

    void eraseObject(T object, bool removeAll = false)
    {
        if (object == nullptr) {
            return;
        }
        if (removeAll) {
            ssize_t removed = 0;
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    ++removed;
                } else {
                    ++it;
                }
            }
            for (ssize_t i = 0; i < removed; ++i) {
                object->release();
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }

    // Replaces the element at the index; the new object is retained before
    // the old one is released, so replacing an object by itself is safe.
    void replace(ssize_t index, T object)
    {
        if (object == nullptr || index < 0 || index >= size()) {
            return;
        }
        T old = _data[static_cast<size_t>(index)];
        object->retain();
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }

    void swap(T object1, T object2)
    {
        ssize_t i1 = getIndex(object1);
        ssize_t i2 = getIndex(object2);
        if (i1 >= 0 && i2 >= 0) {
            std::swap(_data[static_cast<size_t>(i1)], _data[static_cast<size_t>(i2)]);
        }
    }

    void swap(ssize_t index1, ssize_t index2)
    {
        if (index1 >= 0 && index1 < size() && index2 >= 0 && index2 < size()) {
            std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
        }
    }

    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Releases every element, first to last, while all are still in place;
    // the reserved storage stays.
    void clear()
    {
        for (size_t i = 0; i < _data.size(); ++i) {
            _data[i]->release();
        }
        _data.clear();
    }

private:
    // Takes the element out before releasing it, so that a destructor run
    // by the release sees a consistent sequence.
    iterator eraseAt(ssize_t index)
    {
        T obj = _data[static_cast<size_t>(index)];
        _data.erase(_data.begin() + index);
        obj->release();
        return _data.begin() + std::min(index, size());
    }

    void addRefForAllObjects()
    {
        for (T obj : _data) {
            obj->retain();
        }
    }

    std::vector<T> _data;
};

} // namespace kiln
