#pragma once
// A directory of its own under the system's temporary folder for one test,
// removed again with everything in it, read-only files included.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::testing {

class TempDirectory {
 public:
  TempDirectory() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path candidate = base / ("kdpatch-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        m_path = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary directory");
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
      SetReadOnly(entry.path(), false);
    }
    std::filesystem::remove_all(m_path, ignored);
  }

  const std::filesystem::path& Path() const { return m_path; }

  // The directory, or a path inside it, as the program would be given it.
  std::u16string Text(const std::filesystem::path& relative = {}) const {
    std::filesystem::path path = relative.empty() ? m_path : m_path / relative;
    return path.make_preferred().u16string();
  }

  // A file of `size` bytes; large sizes stay sparse where the file system allows.
  std::filesystem::path MakeFile(const std::filesystem::path& relative,
                                 std::uintmax_t size = 0) const {
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    { std::ofstream create(file, std::ios::binary); }
    if (size > 0) std::filesystem::resize_file(file, size);
    return file;
  }

  std::filesystem::path MakeDirectory(const std::filesystem::path& relative) const {
    std::filesystem::create_directories(m_path / relative);
    return m_path / relative;
  }

  // Clears or restores every write permission; on Windows this is the file's
  // read-only attribute.
  static void SetReadOnly(const std::filesystem::path& file, bool readOnly) {
    using std::filesystem::perms;
    std::error_code ignored;
    std::filesystem::permissions(
        file, perms::owner_write | perms::group_write | perms::others_write,
        readOnly ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add,
        ignored);
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace orvane::testing
