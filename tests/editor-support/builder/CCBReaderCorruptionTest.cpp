/*
 * Feeds the reader the full rich test document, every prefix of it, and copies with one byte
 * flipped, in both plain and script-controlled forms. Every truncation must return null and, from
 * four bytes on, log a line. A flipped copy may still read, but any null result must come with a
 * log line.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/LogCapture.h"

#include "editor-support/builder/CCBReader.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using kilnbuilder::CCBReader;
using test::CcbiWriter;
using test::LogCapture;
using test::ReaderHolder;
using test::richCcbiDocument;

TEST(CCBReaderCorruption, TheWholeDocumentReads) {
    for (bool script : {false, true}) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        Node* node = holder.read(richCcbiDocument(script));
        ASSERT_NE(node, nullptr) << "script " << script;
        EXPECT_EQ(node->getChildrenCount(), 2);
        EXPECT_EQ(node->getChildren().at(0)->getTag(), -12);
        EXPECT_EQ(node->getChildren().at(0)->getChildrenCount(), 1);
    }
}

TEST(CCBReaderCorruption, EveryTruncationYieldsNullWithALogLine) {
    for (bool script : {false, true}) {
        const std::vector<uint8_t> full = richCcbiDocument(script);
        // Stops one short of the full size, so every cut lacks at least the last byte.
        for (size_t length = 0; length < full.size(); ++length) {
            AutoreleasePool pool("ccbi");
            ReaderHolder holder;
            LogCapture log;
            std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
            ASSERT_EQ(holder.read(cut), nullptr) << "length " << length;
            // Shorter inputs may fail silently, as the header test shows for three bytes.
            if (length >= 4) {
                EXPECT_GT(log.size(), 0u) << "length " << length;
            }
        }
    }
}

TEST(CCBReaderCorruption, ByteFlipsNeverCrashAndFailuresSaySo) {
    for (bool script : {false, true}) {
        const std::vector<uint8_t> full = richCcbiDocument(script);
        // Starts at 4 because a damaged leading header is rejected without any log line, which
        // would fail the check below.
        for (size_t at = 4; at < full.size(); ++at) {
            // Flips all bits, then the lowest, the highest and one middle bit.
            for (uint8_t mask : {0xFF, 0x01, 0x80, 0x10}) {
                AutoreleasePool pool("ccbi");
                ReaderHolder holder;
                LogCapture log;
                std::vector<uint8_t> flipped = full;
                flipped[at] ^= mask;
                Node* node = holder.read(flipped);
                if (node == nullptr) {
                    EXPECT_GT(log.size(), 0u) << "byte " << at << " mask " << int(mask);
                }
            }
        }
    }
}

} // namespace
} // namespace kiln
