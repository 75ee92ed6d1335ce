// The file-opening layer over a generated client directory with odd
// entries: each client file of a map's set (and the radar colours) may be
// missing, empty, a directory, truncated, a regular file of fuzzed bytes,
// huge and sparse, a FIFO, a link to a device, or a dangling link. The
// control is pointed at it with SetClientPath and single files with
// SetCustomMulPath, then asked for heights and a paint. Nothing may block,
// read outside a file or mapping, or leave a list that lookups get wrong.

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/text.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"

using namespace orvane;

namespace {

enum EntryKind : std::uint8_t {
  kMissing, kEmpty, kDirectory, kTruncated, kBytes, kHugeSparse, kFifo, kDeviceLink, kDanglingLink,
  kKindCount
};

// Makes `name` in the fuzz folder an entry of `kind`.
void MakeEntry(const std::filesystem::path& path, EntryKind kind, fuzz::FuzzInput& in, bool isList) {
  std::error_code ec;
  switch (kind) {
    case kMissing:
      break;
    case kEmpty:
      fuzz::WriteFuzzFile(path.filename().string(), "");
      break;
    case kDirectory:
      std::filesystem::create_directory(path, ec);
      break;
    case kTruncated:  // shorter than one record of any kind
      fuzz::WriteFuzzFile(path.filename().string(), in.Bytes(in.U8() % 12));
      break;
    case kBytes:
      fuzz::WriteFuzzFile(path.filename().string(), in.Bytes(in.U16() % 4096));
      break;
    case kHugeSparse: {
      // Far larger than anything the map needs, yet small enough that a list
      // slot pointed at it (a list is read whole) keeps a run short: up to
      // 16 MB for a list, 64 MB for the others.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) break;
      const off_t size = isList ? off_t{in.U8() + 1} << 16 : off_t{in.U8() + 1} << 18;
      if (::ftruncate(fd, size) == 0) {
        const std::string tail = in.Bytes(16);
        if (!tail.empty()) (void)::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size()));
      }
      ::close(fd);
      break;
    }
    case kFifo:
      ::mkfifo(path.c_str(), 0600);
      break;
    case kDeviceLink:
      std::filesystem::create_symlink((in.U8() & 1) ? "/dev/zero" : "/dev/urandom", path, ec);
      break;
    case kDanglingLink:
      std::filesystem::create_symlink(path.string() + ".nowhere", path, ec);
      break;
    case kKindCount:
      break;
  }
}

// Every list sorted, without repeats, inside its map and found by lookup.
void CheckLists(const COrvaneCtrl& ctrl) {
  const DifferenceLists& lists = ctrl.differenceLists();
  for (int map = 0; map < kMapCount; ++map) {
    const std::uint32_t blocks = kMapFileSets[static_cast<std::size_t>(map)].blockCount();
    for (const DifferenceList* list : {&lists.map[map], &lists.statics[map]}) {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const DifferenceEntry& e = (*list)[i];
        if (e.blockNumber >= blocks || e.position < 0) std::abort();
        if (i > 0 && (*list)[i - 1].blockNumber >= e.blockNumber) std::abort();
        if (FindDifferencePosition(*list, e.blockNumber) != e.position) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const std::filesystem::path& folder = fuzz::FuzzFolder();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }

  const int map = in.U8() % kMapCount;
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(map)];
  const int slots[8] = {set.mapFile, set.staticIndexFile, set.staticsFile,
                        set.mapDifferenceFile, set.staticsDifferenceFile,
                        set.staticIndexDifferenceFile, set.mapDifferenceListFile,
                        set.staticsDifferenceListFile};
  const FileTable names(u"");
  for (int i = 0; i < 8; ++i) {
    const auto kind = static_cast<EntryKind>(in.U8() % kKindCount);
    MakeEntry(folder / base::Utf16ToUtf8(names.Path(slots[i])), kind, in, i >= 6);
  }
  MakeEntry(folder / "radarcol.mul", static_cast<EntryKind>(in.U8() % kKindCount), in, false);
  // One more entry that only custom paths name.
  MakeEntry(folder / "custom.mul", static_cast<EntryKind>(in.U8() % kKindCount), in, in.U8() & 1);

  HeadlessContainer host(std::make_unique<COrvaneCtrl>(), 40, 32);
  auto& ctrl = static_cast<COrvaneCtrl&>(host.control());
  // The directory with or without its separator, or one of its entries.
  std::u16string directory = fuzz::FuzzClientDirectory();
  switch (in.U8() % 3) {
    case 1: directory.pop_back(); break;
    case 2: directory += names.Path(slots[in.U8() % 8]); break;
    default: break;
  }
  if (!ctrl.SetClientPath(directory)) std::abort();
  CheckLists(ctrl);

  for (int step = in.U8() % 6; step > 0; --step) {
    const std::int16_t index = static_cast<std::int16_t>(in.U8() % 84) - 2;
    std::u16string path;
    switch (in.U8() % 4) {
      case 0: path = fuzz::FuzzClientDirectory() + u"custom.mul"; break;
      case 1: path = fuzz::FuzzClientDirectory() + names.Path(slots[in.U8() % 8]); break;
      case 2: path = fuzz::FuzzClientDirectory(); break;
      default: path = in.Name(12); break;
    }
    const bool stored = ctrl.SetCustomMulPath(index, path);
    if (stored && ctrl.GetCustomMulPath(index) != path) std::abort();
    CheckLists(ctrl);
  }

  ctrl.SetMapFile(static_cast<std::int16_t>(map));
  ctrl.SetZoomLevel(static_cast<std::int16_t>(static_cast<std::int8_t>(in.U8()) % 9));
  ctrl.SetCenter(static_cast<std::int16_t>(in.U16() % 512), static_cast<std::int16_t>(in.U16() % 512));
  for (int i = 0; i < 3; ++i) {
    ctrl.GetMapHeight(static_cast<std::int16_t>(in.U16()), static_cast<std::int16_t>(in.U16()));
  }
  platform::MemoryDeviceContext dc(40, 32);
  host.Paint(dc);
  // A frame is kept only when the three files a composition needs opened.
  if (ctrl.frameValid() != ctrl.clientFiles().OpenMapFileSet(map).has_value()) std::abort();
  return 0;
}
