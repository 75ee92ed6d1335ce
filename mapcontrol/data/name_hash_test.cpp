/*
 * Pins the name hash to fixed results, then probes that each input byte affects it. The fixed
 * results catch a wrong constant or rotation; the probe catches bytes dropped at the edges of the
 * 12-byte groups.
 */
#include "mapcontrol/data/name_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

struct HashCase {
  std::string text;
  std::uint32_t seedC, seedB;
  std::uint32_t c, b;
};

TEST(NameHashTest, HashLittle2Vectors) {
  const HashCase cases[] = {
      {"", 0, 0, 0xDEADBEEF, 0xDEADBEEF},
      {"Four score and seven years ago", 0, 0, 0x17770551, 0xCE7226E6},
  };
  for (const HashCase& h : cases) {
    SCOPED_TRACE(h.text);
    std::uint32_t c = h.seedC, b = h.seedB;
    HashLittle2({reinterpret_cast<const std::uint8_t*>(h.text.data()), h.text.size()}, &c, &b);
    EXPECT_EQ(c, h.c);
    EXPECT_EQ(b, h.b);
  }
}

// The second result forms the high half: b = 0xCE7226E6 comes before c = 0x17770551.
TEST(NameHashTest, EntryNameHashIsBThenC) {
  EXPECT_EQ(HashEntryName("Four score and seven years ago"), 0xCE7226E617770551ull);
  EXPECT_EQ(HashEntryName(""), 0xDEADBEEFDEADBEEFull);
}

TEST(NameHashTest, EveryLengthAroundTheTwelveByteGroupsCounts) {
  // Lengths 1 to 37 cover a tail of every size after zero to three whole
  // groups; changing any one byte changes the hash.
  const std::string text = "build/map0legacymul/00000000.dat-and-more";
  // HashLittle2 loops only while more than 12 bytes remain, so lengths 12, 24 and 36 end in a full
  // 12-byte tail, not an empty one.
  for (std::size_t n = 1; n <= 37; ++n) {
    const std::string name = text.substr(0, n);
    for (std::size_t i = 0; i < n; ++i) {
      std::string changed = name;
      changed[i] ^= 0x01;
      EXPECT_NE(HashEntryName(name), HashEntryName(changed)) << "length " << n << " byte " << i;
    }
  }
}

}  // namespace
}  // namespace orvane
