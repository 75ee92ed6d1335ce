#pragma once
// A fresh, empty directory under the system's temporary folder, removed with
// everything in it when the object is destroyed.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // The directory as a client directory: UTF-16, ending with a separator.
  std::u16string ClientDirectory() const;
  // The UTF-16 path of `name` inside the directory.
  std::u16string PathOf(std::string_view name) const;

 private:
  std::filesystem::path m_path;
};

// Writes `bytes` to `path`, replacing the file. Aborts the test program when
// the file cannot be written, since nothing after it would mean anything.
void WriteBinaryFile(const std::filesystem::path& path, const void* bytes, std::size_t size);

}  // namespace orvane::testing
