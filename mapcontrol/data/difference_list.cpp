#include "mapcontrol/data/difference_list.h"

#include <algorithm>
#include <limits>

#include "base/little_endian.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {
namespace {

// Read in large pieces: a list file holds tens of thousands of elements.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

base::Status LoadDifferenceList(platform::FileSystem& files, const std::u16string& path,
                                DifferenceList& list) {
  ClearDifferenceList(list);
  platform::PositionedFile file;
  if (base::Status opened = files.Open(path, file); !opened) return opened;

  // Gather the elements in file order, then sort them by block number
  // keeping file order among equal ones, and keep the last of each run. This
  // gives the list that inserting the elements one by one would give,
  // without shifting the array for every unsorted element.
  DifferenceList gathered;
  std::vector<std::uint8_t> chunk(kReadChunk);
  std::uint64_t offset = 0;
  std::int32_t position = 0;
  for (;;) {
    const std::size_t got = file.ReadAt(offset, chunk.data(), chunk.size());
    const std::size_t whole = got - got % kDifferenceListElementSize;
    const std::span<const std::uint8_t> bytes(chunk.data(), whole);
    for (std::size_t at = 0; at < whole; at += kDifferenceListElementSize) {
      if (position == std::numeric_limits<std::int32_t>::max()) break;  // positions are 32-bit
      gathered.push_back(DifferenceEntry{position++, base::ReadU32LE(bytes, at)});
    }
    // A short read is the end of the file; a fragment there is dropped.
    if (got < chunk.size()) break;
    offset += got;
  }
  file.Close();

  std::stable_sort(gathered.begin(), gathered.end(),
                   [](const DifferenceEntry& a, const DifferenceEntry& b) {
                     return a.blockNumber < b.blockNumber;
                   });
  list.reserve(gathered.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) {
    if (i + 1 < gathered.size() && gathered[i + 1].blockNumber == gathered[i].blockNumber) continue;
    list.push_back(gathered[i]);
  }
  return {};
}

void ClearDifferenceList(DifferenceList& list) {
  list.clear();
  list.shrink_to_fit();
}

void InsertDifferenceEntry(DifferenceList& list, std::uint32_t blockNumber, std::int32_t position) {
  auto it = std::lower_bound(list.begin(), list.end(), blockNumber,
                             [](const DifferenceEntry& e, std::uint32_t b) { return e.blockNumber < b; });
  if (it != list.end() && it->blockNumber == blockNumber) {
    it->position = position;
    return;
  }
  list.insert(it, DifferenceEntry{position, blockNumber});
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
