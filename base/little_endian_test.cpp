/*
 * Checks the little-endian readers and writers against byte sequences spelled out by hand, so that
 * a writer and a reader sharing one wrong byte order would still fail.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

namespace orvane::base {
namespace {

TEST(LittleEndianTest, ReadsWhatItWrites) {
  const struct {
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x80000001, {0x01, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::uint8_t> appended;
    AppendU32LE(appended, c.value);
    EXPECT_EQ(appended, c.bytes);
    std::uint8_t stored[4];
    StoreU32LE(stored, c.value);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 4), c.bytes);
    EXPECT_EQ(ReadU32LE(c.bytes, 0), c.value);
    // The upper half starts at offset 2: for 0x12345678 the bytes there are 0x34, 0x12, which read
    // as 0x1234.
    EXPECT_EQ(ReadU16LE(c.bytes, 2), static_cast<std::uint16_t>(c.value >> 16));
    EXPECT_EQ(ReadU16LE(c.bytes.data()), static_cast<std::uint16_t>(c.value));
  }
  const std::vector<std::uint8_t> signedBytes = {0x80, 0x7F, 0xFF};
  EXPECT_EQ(ReadS8(signedBytes, 0), -128);
  EXPECT_EQ(ReadS8(signedBytes, 1), 127);
  EXPECT_EQ(ReadS8(signedBytes, 2), -1);
  EXPECT_EQ(ReadU8(signedBytes, 2), 0xFF);
  std::vector<std::uint8_t> shortBytes;
  AppendU16LE(shortBytes, 0xBEEF);
  EXPECT_EQ(shortBytes, (std::vector<std::uint8_t>{0xEF, 0xBE}));
}

TEST(LittleEndianTest, SixtyFourBitFields) {
  // The byte in front shows that appending keeps what the vector already holds, and it puts the
  // field at offset 1, so the read must work without alignment.
  std::vector<std::uint8_t> bytes = {0xAA};
  AppendU64LE(bytes, 0x0123456789ABCDEFull);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xAA, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
  EXPECT_EQ(ReadU64LE(bytes, 1), 0x0123456789ABCDEFull);
}

}  // namespace
}  // namespace orvane::base
