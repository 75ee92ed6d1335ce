/*
 * Creates a randomly named directory, hands out UTF-16 paths inside it and deletes the tree at the
 * end. Failing to create or write aborts the program; failing to delete is ignored.
 */
#include "testing/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace orvane::testing {

TempDir::TempDir() {
  std::random_device entropy;
  std::mt19937_64 random(entropy() ^ (std::uint64_t{entropy()} << 32));
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%016llx", static_cast<unsigned long long>(random()));
    std::error_code error;
    // An existing name gives false without being taken over, and the next random name is tried.
    if (std::filesystem::create_directory(base / name, error)) {
      m_path = base / name;
      return;
    }
  }
  std::fprintf(stderr, "TempDir: cannot create a directory under %s\n", base.string().c_str());
  std::abort();
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

std::u16string TempDir::ClientDirectory() const {
  // Joining an empty name adds the trailing separator.
  return (m_path / "").u16string();
}

std::u16string TempDir::PathOf(std::string_view name) const {
  return (m_path / name).u16string();
}

void WriteBinaryFile(const std::filesystem::path& path, const void* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so the check also sees late write errors.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::abort();
  }
}

}  // namespace orvane::testing
