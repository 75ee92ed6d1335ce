#include "mapcontrol/data/difference_list.h"

#include <limits>
#include <span>
#include "base/fallible_buffer.h"
#include "base/little_endian.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {
namespace {

// Read in large pieces: a list file holds tens of thousands of elements.
constexpr std::size_t kReadChunk = 64 * 1024;

// A heap that cannot hold the table or the list: the load is given up with
// the list left empty, as for a file that cannot be read, rather than
// raising an exception that an exhausted heap cannot carry to a catch.
base::Status OutOfMemory(const std::u16string& path) {
  return base::Status::Failure(base::StatusKind::kOther, u"load", path, 0, u"not enough memory");
}

}  // namespace

base::Status LoadDifferenceList(platform::FileSystem& files, const std::u16string& path,
                                DifferenceList& list, std::uint32_t blockCount) {
  ClearDifferenceList(list);
  std::unique_ptr<platform::PositionedFile> file;
  if (base::Status opened = files.Open(path, file); !opened) return opened;

  // The last position of each block of the map, -1 for none: walking the
  // file once with it gives the list that inserting the elements one by one
  // would give, in memory bounded by the map however long the file is.
  base::FallibleBuffer<std::int32_t> last;
  base::FallibleBuffer<std::uint8_t> chunk;
  if (!last.TryResize(blockCount, -1) || !chunk.TryResize(kReadChunk)) return OutOfMemory(path);
  std::size_t listed = 0;
  std::uint64_t offset = 0;
  std::int32_t position = 0;
  bool full = false;
  while (!full) {
    std::size_t got = 0;
    // A read the system refuses leaves the list empty, as a file that cannot
    // be opened does: a list cut where the disk failed would apply some of
    // the client's patches and not others, and say nothing of it.
    if (base::Status read = file->ReadAt(offset, chunk.data(), chunk.size(), got); !read) return read;
    const std::size_t whole = got - got % kDifferenceListElementSize;
    const std::span<const std::uint8_t> bytes(chunk.data(), whole);
    for (std::size_t at = 0; at < whole; at += kDifferenceListElementSize) {
      if (position == std::numeric_limits<std::int32_t>::max()) {  // positions are 32-bit
        full = true;
        break;
      }
      const std::uint32_t block = base::ReadU32LE(bytes, at);
      if (block < blockCount) {
        if (last[block] < 0) ++listed;
        last[block] = position;
      }
      ++position;
    }
    // A short read is the end of the file; a fragment there is dropped.
    if (got < chunk.size()) break;
    offset += got;
  }
  file.reset();

  // Every entry is written into storage taken at once, so that a heap
  // without room for it leaves the list as empty as it began.
  if (!list.TryReserve(listed)) return OutOfMemory(path);
  for (std::uint32_t block = 0; block < blockCount; ++block) {
    if (last[block] >= 0) list.TryPushBack(DifferenceEntry{last[block], block});
  }
  return {};
}

void ClearDifferenceList(DifferenceList& list) {
  list = DifferenceList{};
}

std::int32_t FindDifferencePosition(const DifferenceList& list, std::uint32_t blockNumber) {
  std::size_t lo = 0;
  std::size_t hi = list.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t b = list[mid].blockNumber;
    if (b == blockNumber) return list[mid].position;
    if (b > blockNumber) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

}  // namespace orvane
