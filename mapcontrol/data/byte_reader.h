/*
 * The wider and signed readers build on the narrower ones, and bounds are checked only by assert,
 * which disappears when NDEBUG is defined.
 */
#pragma once
// Little-endian field readers for records held in byte buffers. The caller
// checks the buffer's length first; these only assemble the bytes.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane {

inline std::uint8_t ReadU8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset < bytes.size());
  return bytes[offset];
}

inline std::int8_t ReadS8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Reinterprets the byte as two's complement: 0xF6 gives -10.
  return static_cast<std::int8_t>(ReadU8(bytes, offset));
}

inline std::uint16_t ReadU16LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + 2 <= bytes.size());
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t ReadU32LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + 4 <= bytes.size());
  // Each byte is widened before shifting; otherwise it would promote to signed int, and 0x80
  // shifted by 24 would reach the sign bit.
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint64_t ReadU64LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The low half comes first, at offset, and the high half four bytes later.
  return std::uint64_t{ReadU32LE(bytes, offset)} | (std::uint64_t{ReadU32LE(bytes, offset + 4)} << 32);
}

}  // namespace orvane
