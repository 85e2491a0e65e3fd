/*
 * Implements the zip reader's file callbacks over raw memory. fopen_mem_func parses the buffer's
 * address and size back out of the name and allocates a record that the later calls receive as
 * their stream. Reads, writes and seeks move an offset that never goes past size, and limit tracks
 * how much of the buffer holds data. Closing frees only the record; the buffer stays with its
 * owner.
 */
#include "platform/ZipMemoryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiln {

namespace {

constexpr int kCreateBit = 8;

MemoryFileRecord* record(voidpf stream) { return static_cast<MemoryFileRecord*>(stream); }

} // namespace

voidpf ZCALLBACK fopen_mem_func(voidpf opaque, const char* filename, int mode) {
    if (!filename) {
        return nullptr;
    }
    unsigned long long base = 0;
    unsigned long size = 0;
    // Anything other than two hex fields, or a zero address or size, opens nothing.
    if (std::sscanf(filename, "%llx %lx", &base, &size) != 2 || base == 0 || size == 0) {
        return nullptr;
    }
    auto* mem = static_cast<MemoryFileRecord*>(std::malloc(sizeof(MemoryFileRecord)));
    if (!mem) {
        return nullptr;
    }
    mem->base = base;
    mem->size = size;
    // When opened for reading, the whole buffer is data; with the create bit set, the file starts
    // empty and limit grows as bytes are written.
    mem->limit = (mode & kCreateBit) ? 0 : size;
    mem->offset = 0;
    return mem;
}

voidpf ZCALLBACK fopen_mem_func64_32(voidpf opaque, const void* filename, int mode) {
    return fopen_mem_func(opaque, static_cast<const char*>(filename), mode);
}

uLong ZCALLBACK fread_mem_func(voidpf opaque, voidpf stream, void* buf, uLong size) {
    MemoryFileRecord* mem = record(stream);
    // Reads are clamped to the bytes left: with size 100 and offset 90, a request for 20 bytes
    // copies 10.
    const unsigned long long left = mem->offset < mem->size ? mem->size - mem->offset : 0;
    const unsigned long long count = size < left ? size : left;
    std::memcpy(buf, reinterpret_cast<const char*>(mem->base) + mem->offset, size_t(count));
    mem->offset += count;
    return uLong(count);
}

uLong ZCALLBACK fwrite_mem_func(voidpf opaque, voidpf stream, const void* buf, uLong size) {
    MemoryFileRecord* mem = record(stream);
    const unsigned long long left = mem->offset < mem->size ? mem->size - mem->offset : 0;
    const unsigned long long count = size < left ? size : left;
    // Writes are clamped the same way, so they never grow past the buffer.
    std::memcpy(reinterpret_cast<char*>(mem->base) + mem->offset, buf, size_t(count));
    mem->offset += count;
    if (mem->offset > mem->limit) {
        mem->limit = mem->offset;
    }
    return uLong(count);
}

long ZCALLBACK ftell_mem_func(voidpf opaque, voidpf stream) { return long(record(stream)->offset); }

long ZCALLBACK fseek_mem_func(voidpf opaque, voidpf stream, uLong offset, int origin) {
    MemoryFileRecord* mem = record(stream);
    unsigned long long target;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        // A relative seek past size fails with 1 and leaves the offset unchanged.
        if (offset > mem->size - mem->offset) {
            return 1;
        }
        target = mem->offset + offset;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        // The end is limit, not size; for a reading record the two are equal.
        if (offset > mem->size - mem->limit) {
            return 1;
        }
        target = mem->limit + offset;
        break;
    default:
        return -1;
    }
    if (target > mem->size) {
        return 1;
    }
    if (target > mem->limit) {
        // Seeking past the written end zero-fills the gap, so later reads of it see zeros.
        std::memset(reinterpret_cast<char*>(mem->base) + mem->limit, 0, size_t(target - mem->limit));
    }
    mem->offset = target;
    return 0;
}

int ZCALLBACK fclose_mem_func(voidpf opaque, voidpf stream) {
    // Frees only the record, never the caller's buffer.
    std::free(stream);
    return 0;
}

// Errors are never reported; failures show up as short counts or non-zero seek results instead.
int ZCALLBACK ferror_mem_func(voidpf opaque, voidpf stream) { return 0; }

void fill_memory_filefunc64_32(zlib_filefunc_def* table) {
    // Zeroing first leaves the slots not assigned here, such as the opaque pointer, null.
    std::memset(table, 0, sizeof(*table));
    table->zopen_file = fopen_mem_func;
    table->zread_file = fread_mem_func;
    table->zwrite_file = fwrite_mem_func;
    table->ztell_file = ftell_mem_func;
    table->zseek_file = fseek_mem_func;
    table->zclose_file = fclose_mem_func;
    table->zerror_file = ferror_mem_func;
}

void makeMemoryFileName(const void* buffer, unsigned long size, char* name, int nameCapacity) {
    // Uses the same "%llx %lx" format that fopen_mem_func parses, so the address and size
    // round-trip.
    std::snprintf(name, size_t(nameCapacity), "%llx %lx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)), size);
}

} // namespace kiln
