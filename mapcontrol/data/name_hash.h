#pragma once
// The name hash by which the packed container of current clients lists its
// entries: Bob Jenkins' lookup3 hashlittle2 over the name's bytes.

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane {

// lookup3's hashlittle2: hashes `bytes` starting from the seeds `*c` and
// `*b` and leaves the two 32-bit results there. Bytes are taken one at a
// time, so the result does not depend on the machine's byte order or on
// the alignment of `bytes`.
void HashLittle2(std::span<const std::uint8_t> bytes, std::uint32_t* c, std::uint32_t* b);

// The 64-bit hash of an entry name as the container stores it: both seeds
// 0, then (b << 32) | c.
std::uint64_t HashEntryName(std::string_view name);

}  // namespace orvane
