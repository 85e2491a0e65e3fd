#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3d/BundleReader.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

TEST(BundleReaderTest, ReadsWholeAndPartialElements) {
    std::vector<uint8_t> bytes = test3d::ByteWriter().u32(7).u32(8).u16(9).bytes();
    BundleReader reader;
    reader.init(reinterpret_cast<char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    uint32_t values[3] = {0, 0, 0};
    // Two whole values and the two bytes of a third: counted as three.
    EXPECT_EQ(reader.read(values, 4, 3), 3);
    EXPECT_EQ(values[0], 7u);
    EXPECT_EQ(values[2], 9u);
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.read(values, 4, 1), 0);

    // The strict form refuses the partial element and consumes nothing.
    reader.rewind();
    EXPECT_FALSE(reader.readExact(values, 4, 3));
    EXPECT_EQ(reader.tell(), 0);
    EXPECT_TRUE(reader.fits(2, 4));
    EXPECT_FALSE(reader.fits(3, 4));
    EXPECT_FALSE(reader.fits(0xFFFFFFFFu, 0xFFFFFFFFu));

    BundleReader empty;
    EXPECT_EQ(empty.read(values, 4, 1), 0);
    EXPECT_FALSE(empty.seek(0, 0));
    EXPECT_EQ(empty.readString(), "");
}

TEST(BundleReaderTest, StringsAndSeeks) {
    std::vector<uint8_t> bytes = test3d::ByteWriter().str("abc").u32(100).u8('x').bytes();
    BundleReader reader;
    reader.init(reinterpret_cast<char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(reader.readString(), "abc");
    const ssize_t before = reader.tell();
    // A length past the data gives an empty string and consumes the length only.
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), before + 4);
    std::string text;
    reader.seek(before, 0);
    EXPECT_FALSE(reader.readString(text));

    EXPECT_TRUE(reader.seek(-1, 2));
    uint8_t last = 0;
    EXPECT_TRUE(reader.readByte(last));
    EXPECT_EQ(last, 'x');
    EXPECT_TRUE(reader.seek(-5, 1));
    EXPECT_FALSE(reader.seek(0, 3));
    // Positions outside the buffer read nothing.
    EXPECT_TRUE(reader.seek(-100, 1));
    EXPECT_EQ(reader.read(&last, 1, 1), 0);
    EXPECT_TRUE(reader.seek(1000, 0));
    EXPECT_FALSE(reader.readByte(last));
    float m[16];
    reader.rewind();
    EXPECT_FALSE(reader.readMatrix(m));
}

} // namespace
} // namespace kiln
