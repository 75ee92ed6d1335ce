#include "mapcontrol/data/name_hash.h"

namespace orvane {
namespace {

constexpr std::uint32_t Rotate(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void Mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  a -= c; a ^= Rotate(c, 4);  c += b;
  b -= a; b ^= Rotate(a, 6);  a += c;
  c -= b; c ^= Rotate(b, 8);  b += a;
  a -= c; a ^= Rotate(c, 16); c += b;
  b -= a; b ^= Rotate(a, 19); a += c;
  c -= b; c ^= Rotate(b, 4);  b += a;
}

void Final(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  c ^= b; c -= Rotate(b, 14);
  a ^= c; a -= Rotate(c, 11);
  b ^= a; b -= Rotate(a, 25);
  c ^= b; c -= Rotate(b, 16);
  a ^= c; a -= Rotate(c, 4);
  b ^= a; b -= Rotate(a, 14);
  c ^= b; c -= Rotate(b, 24);
}

// Byte `i` of a 12-byte group that may be cut short, shifted into its place
// in the group's 32-bit word.
std::uint32_t Byte(std::span<const std::uint8_t> group, std::size_t i) {
  return i < group.size() ? std::uint32_t{group[i]} << (8 * (i % 4)) : 0;
}

}  // namespace

void HashLittle2(std::span<const std::uint8_t> bytes, std::uint32_t* c, std::uint32_t* b) {
  std::uint32_t x = 0xDEADBEEF + static_cast<std::uint32_t>(bytes.size()) + *c;
  std::uint32_t y = x;
  std::uint32_t z = x + *b;
  // x, y, z are lookup3's a, b, c.
  while (bytes.size() > 12) {
    for (std::size_t i = 0; i < 4; ++i) {
      x += Byte(bytes, i);
      y += Byte(bytes, 4 + i);
      z += Byte(bytes, 8 + i);
    }
    Mix(x, y, z);
    bytes = bytes.subspan(12);
  }
  // The last 1 to 12 bytes go through the final mix; no bytes at all (only
  // an empty input) leave the values as they stand.
  if (!bytes.empty()) {
    for (std::size_t i = 0; i < 4; ++i) {
      x += Byte(bytes, i);
      y += Byte(bytes, 4 + i);
      z += Byte(bytes, 8 + i);
    }
    Final(x, y, z);
  }
  *c = z;
  *b = y;
}

std::uint64_t HashEntryName(std::string_view name) {
  std::uint32_t c = 0, b = 0;
  HashLittle2({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()}, &c, &b);
  return (std::uint64_t{b} << 32) | c;
}

}  // namespace orvane
