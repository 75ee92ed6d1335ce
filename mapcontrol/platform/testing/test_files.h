#pragma once
// A writer that holds a file open the way a running game client holds its
// files, for the tests of every layer that reads them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace orvane::platform::testing {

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
