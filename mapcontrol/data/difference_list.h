#pragma once
// A difference list: the in-memory form of a difference list file, telling
// which record of a difference file replaces a given block.

#include <cstddef>
#include <cstdint>
#include <string>
#include "base/fallible_buffer.h"
#include "base/status.h"

namespace orvane::platform {
class FileSystem;
}  // namespace orvane::platform

namespace orvane {

// A difference list file is a plain sequence of 32-bit block numbers.
inline constexpr std::size_t kDifferenceListElementSize = 4;

struct DifferenceEntry {
  std::int32_t position = 0;      // record number in the difference file
  std::uint32_t blockNumber = 0;  // the block that record replaces
};

// Sorted by ascending `blockNumber` (unsigned), at most one entry per block.
// Its storage is taken so that running out of memory is an answer, not an
// exception.
using DifferenceList = base::FallibleBuffer<DifferenceEntry>;

// Empties `list` and fills it from the difference list file at `path`: a
// sequence of unsigned 32-bit little-endian block numbers, element i naming
// the block that record i of the difference file replaces. A block named
// more than once keeps its last position. An element naming a block at or
// beyond `blockCount` (the blocks of the list's map) can never be looked
// up, so it is not stored; the positions of the others stay those of the
// file. The list thus costs memory in proportion to the map, never to the
// file: at most `blockCount` entries, and a table of `blockCount` positions
// while loading. A file that cannot be opened, or whose reading the system
// refuses partway, leaves the list empty and gives the failure (operation
// "open" or "read"); so does a heap without room for the table or the
// list (operation "load"); a file that merely ends is read to its end, and a
// trailing fragment of 1 to 3 bytes is dropped. The file is opened through
// `files` for reading only, shared with readers and writers, and closed
// before returning.
base::Status LoadDifferenceList(platform::FileSystem& files, const std::u16string& path,
                                DifferenceList& list, std::uint32_t blockCount);

// Frees every entry; the list is empty afterwards.
void ClearDifferenceList(DifferenceList& list);

// The position of the entry for `blockNumber`, or -1 when the block is not
// listed. A binary search that allocates nothing.
std::int32_t FindDifferencePosition(const DifferenceList& list, std::uint32_t blockNumber);

}  // namespace orvane
