// Only regular files open: a FIFO, a device or a socket in a client file's
// place is a file that does not open, and trying never blocks (a FIFO
// without a writer would hold a blocking open for good).

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"

namespace orvane::platform {
namespace {

using ::orvane::testing::TempDir;

// A socket bound to `path`, open while the object lives.
class BoundSocket {
 public:
  // Binding creates the socket's name in the file system. The destructor closes the descriptor but
  // leaves that name, so the test removes it before and after use. Failures are not reported here;
  // they show as bound() being false.
  explicit BoundSocket(const std::string& path) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path together with its ending NUL, which the copy below includes; a
    // longer one would overrun the array.
    if (m_fd < 0 || path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool bound() const { return m_bound; }

 private:
  int m_fd = -1;
  bool m_bound = false;
};

// Puts each case through both SystemMappedFile and SystemPositionedFile, which must agree on what
// opens and give the same kind of refusal.
TEST(FileKindsTest, OnlyRegularFilesOpen) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  const std::u16string regular = dir.Write(u"regular.mul", bytes);
  const std::filesystem::path folder = dir.path();
  // Nothing ever opens this FIFO for writing, so a blocking open for reading would hang the test
  // here instead of failing it.
  ASSERT_EQ(::mkfifo((folder / "fifo.mul").c_str(), 0600), 0);
  // Links are judged by what they lead to: this one is refused as a device, while link.mul below
  // opens as a regular file.
  std::filesystem::create_symlink("/dev/zero", folder / "zero.mul");
  std::filesystem::create_symlink(folder / "regular.mul", folder / "link.mul");
  // Socket paths are short; the folder's may not be.
  const std::string socketPath = "/tmp/orvane-socket-" + std::to_string(::getpid());
  ::unlink(socketPath.c_str());
  // Lives until the test ends, so the socket is still bound while the cases try to open its path.
  BoundSocket socket(socketPath);
  ASSERT_TRUE(socket.bound());

  const struct {
    const char* what;
    std::string path;
    bool opens;
  } cases[] = {
      {"a regular file", base::Utf16ToUtf8(regular), true},
      {"a link to a regular file", (folder / "link.mul").string(), true},
      {"a FIFO without a writer", (folder / "fifo.mul").string(), false},
      {"/dev/zero", "/dev/zero", false},
      {"/dev/urandom", "/dev/urandom", false},
      {"/dev/null", "/dev/null", false},
      {"a link to /dev/zero", (folder / "zero.mul").string(), false},
      {"a socket", socketPath, false},
      {"a directory", folder.string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string path = base::Utf8ToUtf16(c.path);
    SystemMappedFile mapped;
    const base::Status mappedStatus = mapped.Open(path);
    EXPECT_EQ(static_cast<bool>(mappedStatus), c.opens);
    if (c.opens) {
      EXPECT_EQ(mapped.size(), bytes.size());
    } else {
      EXPECT_EQ(mappedStatus.kind(), base::StatusKind::kNotARegularFile) << base::Utf16ToUtf8(mappedStatus.ToString());
    }
    SystemPositionedFile positioned;
    const base::Status positionedStatus = positioned.Open(path);
    EXPECT_EQ(static_cast<bool>(positionedStatus), c.opens);
    if (!c.opens) {
      EXPECT_EQ(positionedStatus.kind(), base::StatusKind::kNotARegularFile);
    }
    std::uint8_t buffer[8] = {};
    // Starts at 9, which no read into 8 bytes can report, so a count that was never set is
    // noticed.
    std::size_t read = sizeof buffer + 1;
    EXPECT_EQ(static_cast<bool>(positioned.ReadAt(0, buffer, sizeof buffer, read)), c.opens);
    // A regular file gives its 4 bytes although 8 were asked for, and a file that did not open
    // must set the count to 0.
    EXPECT_EQ(read, c.opens ? bytes.size() : 0u);
  }
  ::unlink(socketPath.c_str());
}

}  // namespace
}  // namespace orvane::platform
