#pragma once

#include <cstddef>
#include <string>

namespace kiln {

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// A TGA image being loaded; `status` tells the outcome.
struct sImageTGA {
    int status = TGA_OK;
    unsigned char type = 0;
    unsigned char pixelDepth = 0;
    short width = 0;
    short height = 0;
    unsigned char* imageData = nullptr;  // malloc'd, owned
    int flipped = 0;                     // 1 while the rows are still top to bottom
};

// Reads the file through the file utilities, then tgaLoadBuffer; null when the
// file can't be read.
sImageTGA* tgaLoad(const char* filename);
// A new record whose status tells the outcome; null only for a null buffer.
sImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size);
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
// Reverses the row order in place.
void tgaFlipImage(sImageTGA* info);
// Frees the pixels and the record; accepts null.
void tgaDestroy(sImageTGA* info);

}  // namespace kiln
