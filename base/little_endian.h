#pragma once
// Little-endian coding of fixed-width integers, the byte order of every file
// and stream the programs read and write. Readers assemble bytes the caller
// has checked are there; nothing here reads past what it is given.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane::base {

inline std::uint16_t ReadU16LE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The same at `offset` of `bytes`, which must hold the whole field.
inline std::uint8_t ReadU8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset < bytes.size());
  return bytes[offset];
}
inline std::int8_t ReadS8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int8_t>(ReadU8(bytes, offset));
}
inline std::uint16_t ReadU16LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + 2 <= bytes.size());
  return ReadU16LE(bytes.data() + offset);
}
inline std::uint32_t ReadU32LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + 4 <= bytes.size());
  return ReadU32LE(bytes.data() + offset);
}

inline std::uint64_t ReadU64LE(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + 8 <= bytes.size());
  return std::uint64_t{ReadU32LE(bytes.data() + offset)} |
         (std::uint64_t{ReadU32LE(bytes.data() + offset + 4)} << 32);
}

inline void StoreU16LE(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void StoreU32LE(std::uint8_t* p, std::uint32_t value) {
  StoreU16LE(p, static_cast<std::uint16_t>(value));
  StoreU16LE(p + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void AppendU16LE(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void AppendU32LE(std::vector<std::uint8_t>& out, std::uint32_t value) {
  AppendU16LE(out, static_cast<std::uint16_t>(value));
  AppendU16LE(out, static_cast<std::uint16_t>(value >> 16));
}

inline void AppendU64LE(std::vector<std::uint8_t>& out, std::uint64_t value) {
  AppendU32LE(out, static_cast<std::uint32_t>(value));
  AppendU32LE(out, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace orvane::base
