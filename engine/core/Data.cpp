/*
 * Owns a byte buffer and its size. copy duplicates caller bytes into fresh malloc'd memory,
 * fastSet adopts a buffer as it is, and clear frees with std::free. Every buffer held must
 * therefore come from the malloc family. Moves hand the buffer over and leave the source empty.
 */
#include "core/Data.h"

#include <cstdlib>
#include <cstring>

namespace kiln {

const Data Data::Null;

Data::Data() : _bytes(nullptr), _size(0) {}

Data::Data(const Data& other) : _bytes(nullptr), _size(0)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other) {
        // copy frees the current buffer before duplicating.
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size)
{
    clear();
    if (size > 0 && bytes != nullptr) {
        _bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        // If allocation fails, the object stays empty, since clear already ran.
        if (_bytes == nullptr) {
            return;
        }
        std::memcpy(_bytes, bytes, static_cast<size_t>(size));
        _size = size;
    }
}

// This takes ownership without freeing what the object held, so callers clear first when it holds
// a buffer.
void Data::fastSet(unsigned char* bytes, ssize_t size)
{
    _bytes = bytes;
    _size = size;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

bool Data::isNull() const
{
    // A buffer of size 0 also counts as null.
    return _bytes == nullptr || _size == 0;
}

} // namespace kiln
