#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include <rapidjson/document.h>

#include "core/Data.h"

namespace kilnstudio {

class CsbLoader;

// The fixed header in front of an old binary editor document.
struct CsbBinHeader {
    char description[32];
    char version[32];
    uint32_t payloadSize;
    uint32_t compressedSize;
    uint32_t objectCount;
    uint32_t keyRegionOffset;
    uint32_t nodeRegionOffset;
    uint32_t stringRegionOffset;
};
static_assert(sizeof(CsbBinHeader) == 88, "the header is 88 bytes");

// One 16-byte node record, used in place inside the loader's payload. Only
// records reached from a loader's root are valid: the loader checked them.
struct stExpCsbNode {
    int16_t objectIndex;
    int16_t keyIndex;
    uint8_t childCount;
    uint8_t padding[3];
    uint32_t valueOffset;
    uint32_t childrenOffset;

    rapidjson::Type GetType(CsbLoader* loader);
    // The value text; a string node whose text is "null" reads as "".
    const char* GetValue(CsbLoader* loader);
    const char* GetName(CsbLoader* loader);
    // Child records; a plain array element has none (its count byte is its kind).
    int GetChildNum();
    stExpCsbNode* GetChildArray(CsbLoader* loader);
};
static_assert(sizeof(stExpCsbNode) == 16, "node records are 16 bytes");

// Reader of the old binary editor format: a header, a payload (plain or one
// zlib stream) holding object, key and node records and a string pool.
class CsbLoader {
public:
    CsbLoader();
    ~CsbLoader();
    CsbLoader(const CsbLoader&) = delete;
    CsbLoader& operator=(const CsbLoader&) = delete;

    // Reads a whole file of `size` bytes. Every record, offset and text that
    // the root reaches is checked against the data first; a document that
    // fails (or a failed inflation) gives false and a log line. The buffer is
    // never written; a plain payload is read in place, so the caller keeps it
    // alive while it reads nodes. A loader reads one buffer: a second call
    // answers true and keeps the first tree.
    bool ReadCsbBinBuff(const char* buffer, size_t size);

    // Reads the file found for `fileName` on the search paths; the loader
    // keeps its bytes for as long as it lives.
    bool ReadCsbFile(const std::string& fileName);

    stExpCsbNode* GetRootNode() { return _rootNode; }

    // Largest payload accepted after inflation.
    static constexpr uint32_t kMaxPayloadSize = 64u * 1024u * 1024u;
    // Deepest nesting accepted.
    static constexpr int kMaxDepth = 128;

private:
    friend struct stExpCsbNode;

    bool validateTree();
    bool validateNode(const stExpCsbNode* node, int depth, size_t& budget) const;
    bool textAt(uint32_t regionOffset, uint32_t offset) const;
    bool objectRecordAt(int index, uint32_t& nameOffset, uint32_t& keysOffset) const;
    bool keyRecordAt(int objectIndex, int keyIndex, int8_t& kindLetter, uint32_t& nameOffset) const;
    const char* text(uint32_t regionOffset, uint32_t offset) const;
    void clear();

    CsbBinHeader _header{};
    stExpCsbNode* _rootNode = nullptr;
    const char* _objectRecords = nullptr;
    const char* _payload = nullptr;
    size_t _payloadSize = 0;
    char* _ownedPayload = nullptr;
    kiln::Data _fileData;
    uint32_t _keyRegionOffset = 0;
    uint32_t _nodeRegionOffset = 0;
    uint32_t _stringRegionOffset = 0;
};

} // namespace kilnstudio
