/*
 * Decodes TGA images from memory into a heap record holding tightly packed pixels. tgaLoadBuffer
 * checks the header, the type (2, 3 or the run-length type 10), the depth and the size, allocates
 * zero-filled pixels, and then fills them with tgaLoadImageData or tgaLoadRLEImageData. Both of
 * these swap the first and third byte of 3- and 4-byte pixels, turning the stored blue-first order
 * into red-first. When the descriptor's bit 0x20 is set, tgaFlipImage reverses the rows
 * afterwards. Failures after the record exists still return it with status set, so callers release
 * it with tgaDestroy.
 */
#include "platform/TgaLoader.h"

#include <cstdlib>
#include <new>
#include <cstring>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/DecodedPixels.h"
#include "platform/FileUtils.h"
#include "platform/TexelBlock.h"

namespace kiln {

namespace {

constexpr unsigned long kHeaderSize = 18;

// Where the pixels start: past the header, the image-ID field and any colour map.
unsigned long pixelOffset(const unsigned char* buffer) {
    const unsigned long idLength = buffer[0];
    unsigned long mapBytes = 0;
    if (buffer[1] != 0) {
        const unsigned long entries = texelblock::readU16(buffer + 5);
        const unsigned long entryBits = buffer[7];
        // Map entries round up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512 bytes.
        mapBytes = entries * ((entryBits + 7) / 8);
    }
    return kHeaderSize + idLength + mapBytes;
}

size_t bytesPerPixel(const sImageTGA* info) { return info->pixelDepth / 8u; }

size_t imageBytes(const sImageTGA* info) {
    return static_cast<size_t>(info->width) * static_cast<size_t>(info->height) * bytesPerPixel(info);
}

void swapRedBlue(unsigned char* pixel, size_t bpp) {
    if (bpp >= 3) {
        const unsigned char t = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = t;
    }
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    if (buffer == nullptr || info == nullptr || bufSize < kHeaderSize) {
        return false;
    }
    info->type = buffer[2];
    const unsigned width = texelblock::readU16(buffer + 12);
    const unsigned height = texelblock::readU16(buffer + 14);
    info->pixelDepth = buffer[16];
    // tgaLoadBuffer acts on this flag after decoding by reversing the rows.
    info->flipped = (buffer[17] & 0x20) != 0 ? 1 : 0;
    // The sides are checked before narrowing to short, so 0x8000 and above can never turn
    // negative.
    if (width > 0x7FFF || height > 0x7FFF) {
        return false;
    }
    info->width = static_cast<short>(width);
    info->height = static_cast<short>(height);
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    const unsigned long offset = pixelOffset(buffer);
    const size_t total = imageBytes(info);
    // Written as a subtraction so that offset + total can't wrap around.
    if (offset > bufSize || total > bufSize - offset) {
        return false;
    }
    std::memcpy(info->imageData, buffer + offset, total);
    const size_t bpp = bytesPerPixel(info);
    if (bpp >= 3) {
        for (size_t i = 0; i < total; i += bpp) {
            swapRedBlue(info->imageData + i, bpp);
        }
    }
    return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    unsigned long step = pixelOffset(buffer);
    const size_t bpp = bytesPerPixel(info);
    const size_t total = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned runLength = 0;
    bool repeating = false;
    bool havePixel = false;
    for (size_t i = 0; i < total; ++i) {
        if (runLength == 0) {
            if (step >= bufSize) {
                return false;  // the input ended before every pixel was filled
            }
            const unsigned char packet = buffer[step++];
            repeating = (packet & 0x80) != 0;
            // The high bit marks a repeat: 0x83 repeats one pixel 4 times, while 0x03 is followed
            // by 4 literal pixels.
            runLength = repeating ? packet - 128u + 1u : packet + 1u;
            // Each new repeat packet reads its single pixel afresh.
            havePixel = false;
        }
        if (!repeating || !havePixel) {
            if (step > bufSize || bpp > bufSize - step) {
                return false;
            }
            std::memcpy(pixel, buffer + step, bpp);
            step += bpp;
            swapRedBlue(pixel, bpp);
            havePixel = true;
        }
        // The output advances by pixel, not by packet, so a run reaching past the last pixel is
        // cut off at total.
        std::memcpy(info->imageData + i * bpp, pixel, bpp);
        --runLength;
    }
    return true;
}

void tgaFlipImage(sImageTGA* info) {
    if (info == nullptr || info->imageData == nullptr) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(info->width) * bytesPerPixel(info);
    // At least one byte is asked for, so a zero-width row does not turn malloc(0) into a false
    // memory error.
    auto* row = static_cast<unsigned char*>(std::malloc(rowBytes == 0 ? 1 : rowBytes));
    if (row == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // Row y swaps with its mirror and an odd middle row stays put: height 5 swaps rows 0 and 4,
    // then 1 and 3.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + static_cast<size_t>(y) * rowBytes;
        unsigned char* bottom = info->imageData + static_cast<size_t>(info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    info->flipped = 0;
}

sImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size) {
    if (buffer == nullptr) {
        return nullptr;
    }
    auto* info = new (std::nothrow) sImageTGA();
    if (info == nullptr) {
        return nullptr;
    }
    // A zero or negative size becomes 0, which the header check then rejects.
    const unsigned long bufSize = size > 0 ? static_cast<unsigned long>(size) : 0;
    if (!tgaLoadHeader(buffer, bufSize, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // Type 1 is the colour-mapped form, and it gets its own status.
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    // Any other type, including the run-length colour-mapped ones, is refused here.
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    // A depth that is not a whole number of bytes (or zero) can't be laid out.
    if (info->pixelDepth == 0 || info->pixelDepth % 8 != 0 || info->pixelDepth > 32 ||
        info->width == 0 || info->height == 0) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // The side limit every decoder applies, before anything is allocated or
    // decoded (a 32767-pixel square would cost gigabytes and seconds).
    if (!imageSizeIsSane(info->width, info->height)) {
        log("Image: unsupported TGA size %dx%d", info->width, info->height);
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    // Refuse sizes the data can't possibly fill before allocating for them: an
    // uncompressed image needs every byte, a run-length packet covers at
    // most 128 pixels.
    const unsigned long offset = pixelOffset(buffer);
    const size_t available = offset < bufSize ? bufSize - offset : 0;
    const size_t pixels = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    // A 100x100 run-length image needs at least 79 bytes after the offset: with 78 bytes, 78 * 128
    // = 9984 is less than 10000.
    if ((info->type != 10 && imageBytes(info) > available) || (info->type == 10 && pixels > available * 128)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Zero-filled, so any pixels a failed decode leaves unwritten read as zero.
    info->imageData = static_cast<unsigned char*>(std::calloc(imageBytes(info), 1));
    if (info->imageData == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const bool ok = info->type == 10 ? tgaLoadRLEImageData(buffer, bufSize, info)
                                     : tgaLoadImageData(buffer, bufSize, info);
    if (!ok) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Set before the flip, because tgaFlipImage may overwrite it with TGA_ERROR_MEMORY.
    info->status = TGA_OK;
    if (info->flipped) {
        tgaFlipImage(info);
    }
    return info;
}

sImageTGA* tgaLoad(const char* filename) {
    if (filename == nullptr) {
        return nullptr;
    }
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) {
        return nullptr;
    }
    return tgaLoadBuffer(data.getBytes(), static_cast<long>(data.getSize()));
}

void tgaDestroy(sImageTGA* info) {
    if (info == nullptr) {
        return;
    }
    // free matches the calloc that made imageData, and delete matches the nothrow new that made
    // the record.
    std::free(info->imageData);
    delete info;
}

}  // namespace kiln
