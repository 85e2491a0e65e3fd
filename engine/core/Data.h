#pragma once

#include <sys/types.h>

namespace kiln {

// An owned block of bytes with its size: the result of whole-file reads,
// decoded images and rendered text. The block always comes from malloc and
// is always released with free.
class Data {
public:
    // A shared empty buffer.
    static const Data Null;

    Data();
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    // Frees what is held, then keeps a private copy of `size` bytes (nothing
    // for a size of 0 or below).
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'd block as it is; the buffer must be empty.
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();

    bool isNull() const;
    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    unsigned char* _bytes;
    ssize_t _size;
};

} // namespace kiln
