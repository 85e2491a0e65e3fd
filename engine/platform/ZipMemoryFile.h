#pragma once

#include <ioapi.h>

namespace kiln {

// File functions that let the zip reader treat a memory buffer as a file.
// The "file name" is the buffer's address and size formatted with "%llx %lx"
// (see makeMemoryFileName); the reader never touches the disk.

// One open memory file: all positions are byte offsets into the buffer.
struct MemoryFileRecord {
    unsigned long long base;
    unsigned long long size;
    unsigned long long limit;  // highest position written, or size when opened for reading
    unsigned long long offset;
};

voidpf ZCALLBACK fopen_mem_func(voidpf opaque, const char* filename, int mode);
voidpf ZCALLBACK fopen_mem_func64_32(voidpf opaque, const void* filename, int mode);
uLong ZCALLBACK fread_mem_func(voidpf opaque, voidpf stream, void* buf, uLong size);
uLong ZCALLBACK fwrite_mem_func(voidpf opaque, voidpf stream, const void* buf, uLong size);
long ZCALLBACK ftell_mem_func(voidpf opaque, voidpf stream);
long ZCALLBACK fseek_mem_func(voidpf opaque, voidpf stream, uLong offset, int origin);
int ZCALLBACK fclose_mem_func(voidpf opaque, voidpf stream);
int ZCALLBACK ferror_mem_func(voidpf opaque, voidpf stream);

// Fills the reader's function table with the memory functions. The reader
// widens this 32-bit table itself, falling back to the 32-bit tell and seek.
void fill_memory_filefunc64_32(zlib_filefunc_def* table);

// The file name under which fopen_mem_func finds the buffer again.
void makeMemoryFileName(const void* buffer, unsigned long size, char* name, int nameCapacity);

} // namespace kiln
