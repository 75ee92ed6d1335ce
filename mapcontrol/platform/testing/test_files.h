#pragma once
// Files for the platform layer's tests: a fresh temporary folder and a writer
// that holds a file open the way a running game client holds its files.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace orvane::platform::testing {

// A new, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, and `name` inside it, in the form the platform layer takes.
  std::u16string path() const { return m_path.u16string(); }
  std::u16string PathOf(const std::u16string& name) const { return (m_path / name).u16string(); }

  // Creates (or replaces) file `name` holding `bytes`; returns its path.
  std::u16string Write(const std::u16string& name, std::span<const std::uint8_t> bytes) const;
  // Creates folder `name`; returns its path.
  std::u16string MakeDir(const std::u16string& name) const;

 private:
  std::filesystem::path m_path;
};

// Holds an existing file open for writing while letting others read and
// write it too.
class SharedWriter {
 public:
  explicit SharedWriter(const std::u16string& path);
  ~SharedWriter();
  SharedWriter(const SharedWriter&) = delete;
  SharedWriter& operator=(const SharedWriter&) = delete;

  bool is_open() const;
  // Writes `bytes` at the end of the file and flushes them to it.
  bool Append(std::span<const std::uint8_t> bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace orvane::platform::testing
