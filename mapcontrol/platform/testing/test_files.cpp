/*
 * Creates a folder of its own under the system's temporary directory, puts files and subfolders in
 * it, and removes it with its contents on destruction. Write and MakeDir return the path they made
 * as UTF-16.
 */
#include "mapcontrol/platform/testing/test_files.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::platform::testing {

TempDir::TempDir() {
  static std::atomic<unsigned> serial{0};
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The random number keeps processes apart, the serial keeps the folders of one process apart.
    const auto name = "orvane-test-" + std::to_string(random()) + "-" + std::to_string(serial++);
    // False means the name is already taken, so another is tried; other errors throw.
    if (std::filesystem::create_directory(base / name)) {
      m_path = base / name;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be created");
}

TempDir::~TempDir() {
  // The overload with an error code is used because an exception leaving a destructor would end
  // the process.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempDir::Write(const std::u16string& name,
                              std::span<const std::uint8_t> bytes) const {
  const auto file = m_path / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that did not open or write is already in a failed state, so this catches those
  // failures too.
  if (!out.flush()) throw std::runtime_error("test file could not be written");
  return file.u16string();
}

std::u16string TempDir::MakeDir(const std::u16string& name) const {
  const auto folder = m_path / name;
  std::filesystem::create_directory(folder);
  return folder.u16string();
}

}  // namespace orvane::platform::testing
