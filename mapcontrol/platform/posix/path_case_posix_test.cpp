/*
 * Checks, against real files in a temporary directory, that a path asked for in the wrong case
 * resolves to the name on disk. The first test runs one table of paths without kept listings and
 * with them; the second changes the folder between lookups through one FolderListings, so that a
 * stale listing would give a wrong answer. The file system has to tell names apart by case, since
 * radarcol.mul and RADARCOL.MUL must exist side by side.
 */
#include "mapcontrol/platform/posix/path_case_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "mapcontrol/platform/testing/test_files.h"

namespace orvane::platform {
namespace {

TEST(PathCaseTest, ResolvesEachComponentThatDiffersInCase) {
  ::orvane::testing::TempDir dir;
  const std::filesystem::path root(dir.path());
  std::filesystem::create_directories(root / "Program Files" / "Client");
  std::ofstream(root / "Program Files" / "Client" / "Map0.mul") << "x";
  // An exact name wins over one that only differs in case.
  std::ofstream(root / "Program Files" / "Client" / "radarcol.mul") << "x";
  std::ofstream(root / "Program Files" / "Client" / "RADARCOL.MUL") << "x";
  const std::string r = root.string();
  const struct {
    std::string asked;
    std::string found;
  } cases[] = {
      {r + "/Program Files/Client/Map0.mul", r + "/Program Files/Client/Map0.mul"},
      {r + "/program files/client/map0.mul", r + "/Program Files/Client/Map0.mul"},
      {r + "/PROGRAM FILES/./Client//MAP0.MUL", r + "/Program Files/./Client//Map0.mul"},
      {r + "/program files/client/radarcol.mul", r + "/Program Files/Client/radarcol.mul"},
      {r + "/program files/client/RADARCOL.MUL", r + "/Program Files/Client/RADARCOL.MUL"},
      // Nothing matches: the path as asked.
      {r + "/program files/client/map1.mul", r + "/program files/client/map1.mul"},
      {r + "/other/client/map0.mul", r + "/other/client/map0.mul"},
      {"", ""},
  };
  // Read afresh, and through listings kept from one lookup to the next.
  FolderListings listings;
  // The second pass with `&listings` starts from an object that already holds these folders.
  for (FolderListings* kept : {static_cast<FolderListings*>(nullptr), &listings, &listings}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.asked);
      EXPECT_EQ(ResolvePathIgnoringCase(c.asked, kept), c.found);
    }
  }
}

TEST(PathCaseTest, KeptListingsSeeAFolderChange) {
  ::orvane::testing::TempDir dir;
  const std::filesystem::path root(dir.path());
  std::ofstream(root / "Map0.mul") << "x";
  const std::string r = root.string();
  FolderListings listings;
  EXPECT_EQ(ResolvePathIgnoringCase(r + "/map0.mul", &listings), r + "/Map0.mul");
  // The listing read just above was taken within two seconds of the folder's last change, so it is
  // not settled and the next lookup reads the folder again.
  std::filesystem::rename(root / "Map0.mul", root / "MAP0.MUL");
  EXPECT_EQ(ResolvePathIgnoringCase(r + "/map0.mul", &listings), r + "/MAP0.MUL");
  std::filesystem::remove(root / "MAP0.MUL");
  EXPECT_EQ(ResolvePathIgnoringCase(r + "/map0.mul", &listings), r + "/map0.mul");
}

}  // namespace
}  // namespace orvane::platform
