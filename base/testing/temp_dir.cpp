/*
 * Gives each test a directory of its own and fills it with files. The constructor either creates a
 * new directory or aborts, so the other methods can build on m_path without checking it. Files
 * with content go through WriteBinaryFile, which also aborts on failure, while MakeFile and
 * MakeDirectory let the library's exceptions through.
 */
#include "base/testing/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace orvane::testing {

TempDir::TempDir() {
  std::random_device entropy;
  std::mt19937_64 random(entropy() ^ (std::uint64_t{entropy()} << 32));
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%016llx", static_cast<unsigned long long>(random()));
    std::error_code error;
    // False without an error means that the name is already taken, so the loop draws another one
    // and never adopts a directory left by someone else.
    if (std::filesystem::create_directory(base / name, error)) {
      m_path = base / name;
      return;
    }
  }
  std::fprintf(stderr, "TempDir: cannot create a directory under %s\n", base.string().c_str());
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Write permission comes back first: a read-only file can refuse deletion on Windows, as can the
  // entries of a read-only folder on POSIX.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored)) {
    SetReadOnly(entry.path(), false);
  }
  std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempDir::Text(const std::filesystem::path& relative) const {
  // Joining an empty path would add a separator at the end, which ClientDirectory relies on and
  // this method avoids.
  std::filesystem::path path = relative.empty() ? m_path : m_path / relative;
  return path.make_preferred().u16string();
}

std::u16string TempDir::ClientDirectory() const { return (m_path / "").u16string(); }

std::u16string TempDir::PathOf(std::string_view name) const { return (m_path / name).u16string(); }

std::u16string TempDir::PathOf(std::u16string_view name) const { return (m_path / name).u16string(); }

// Folders above the file must already exist; unlike MakeFile, this does not create them, and the
// failed open aborts the program.
std::u16string TempDir::Write(const std::filesystem::path& relative,
                              std::span<const std::uint8_t> bytes) const {
  const std::filesystem::path file = m_path / relative;
  WriteBinaryFile(file, bytes.data(), bytes.size());
  return file.u16string();
}

std::filesystem::path TempDir::MakeFile(const std::filesystem::path& relative, std::uintmax_t size) const {
  const std::filesystem::path file = m_path / relative;
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream create(file, std::ios::binary); }
  // The stream above has truncated the file and closed it, so growing from 0 leaves only zero
  // bytes, even where a file with content stood before.
  if (size > 0) std::filesystem::resize_file(file, size);
  return file;
}

std::filesystem::path TempDir::MakeDirectory(const std::filesystem::path& relative) const {
  std::filesystem::create_directories(m_path / relative);
  return m_path / relative;
}

void TempDir::SetReadOnly(const std::filesystem::path& file, bool readOnly) {
  using std::filesystem::perms;
  std::error_code ignored;
  std::filesystem::permissions(
      file, perms::owner_write | perms::group_write | perms::others_write,
      readOnly ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add, ignored);
}

void WriteBinaryFile(const std::filesystem::path& path, const void* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Closing flushes what is still buffered, so a late write error shows in the state tested next.
  // A failed open is caught there as well.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::abort();
  }
}

}  // namespace orvane::testing
