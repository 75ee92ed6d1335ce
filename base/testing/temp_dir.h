#pragma once
// Test support of every layer: a fresh, empty directory under the system's
// temporary folder, removed with everything in it (read-only files too)
// when the object is destroyed, and a writer of whole files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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
  // The directory, or a path inside it, in UTF-16 with this system's
  // separators, as a program would be given it.
  std::u16string Text(const std::filesystem::path& relative = {}) const;
  // The directory as a client directory: UTF-16, ending with a separator.
  std::u16string ClientDirectory() const;
  // The UTF-16 path of `name` inside the directory.
  std::u16string PathOf(std::string_view name) const;
  std::u16string PathOf(std::u16string_view name) const;

  // Creates (or replaces) file `relative` holding `bytes`; returns its path.
  std::u16string Write(const std::filesystem::path& relative, std::span<const std::uint8_t> bytes) const;
  // A file of `size` zero bytes, folders above it included; large sizes stay
  // sparse where the file system allows.
  std::filesystem::path MakeFile(const std::filesystem::path& relative, std::uintmax_t size = 0) const;
  std::filesystem::path MakeDirectory(const std::filesystem::path& relative) const;

  // Clears or restores every write permission; on Windows this is the file's
  // read-only attribute.
  static void SetReadOnly(const std::filesystem::path& file, bool readOnly);

 private:
  std::filesystem::path m_path;
};

// Writes `bytes` to `path`, replacing the file. Aborts the test program when
// the file cannot be written, since nothing after it would mean anything.
void WriteBinaryFile(const std::filesystem::path& path, const void* bytes, std::size_t size);

}  // namespace orvane::testing
