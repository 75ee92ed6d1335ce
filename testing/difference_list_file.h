#pragma once
// Difference lists for tests, made as the control makes them: from the
// bytes of a difference list file, loaded by LoadDifferenceList.
//
//   // Block 9 replaced by record 0 of the difference file, block 2 by record 5.
//   const DifferenceList list = orvane::testing::ListedDifferences({{9, 0}, {2, 5}});

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/platform/testing/memory_file_system.h"
#include "testing/client_builder.h"

namespace orvane::testing {

// The blocks of map 0, the largest map.
inline constexpr std::uint32_t kLargestMapBlocks = 896 * 512;

// An element of a list file that names a block of no map: it only takes up
// its position, and no list stores it.
inline constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;

// The list a load of a file of `elements` gives, for a map of `blockCount`
// blocks; the test fails when the load does.
inline DifferenceList LoadedDifferences(const std::vector<std::uint32_t>& elements,
                                        std::uint32_t blockCount = kLargestMapBlocks) {
  platform::testing::MemoryFileSystem files;
  files.Write(u"/client/list.mul", DifferenceListBytes(elements));
  DifferenceList list;
  const base::Status loaded = LoadDifferenceList(files, u"/client/list.mul", list, blockCount);
  EXPECT_TRUE(loaded.ok()) << base::Utf16ToUtf8(loaded.ToString());
  return list;
}

// A block and the record of the difference file that replaces it.
struct Listed {
  std::uint32_t block;
  std::uint32_t position;
};

// The list loaded from a file whose element `position` is `block` for each
// of `listed` and kNoBlock elsewhere (of two at one position, the later).
inline DifferenceList ListedDifferences(const std::vector<Listed>& listed,
                                        std::uint32_t blockCount = kLargestMapBlocks) {
  std::vector<std::uint32_t> elements;
  for (const Listed& l : listed) {
    if (l.position >= elements.size()) elements.resize(std::size_t{l.position} + 1, kNoBlock);
    elements[l.position] = l.block;
  }
  return LoadedDifferences(elements, blockCount);
}

}  // namespace orvane::testing
