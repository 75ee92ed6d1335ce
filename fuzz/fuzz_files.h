#pragma once
// A private folder for the files of a fuzz run, made once per process and
// rewritten by every input.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "base/text.h"

namespace orvane::fuzz {

inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("orvane-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

// The folder as a client directory, ending with a separator.
inline std::u16string FuzzClientDirectory() {
  return base::Utf8ToUtf16(FuzzFolder().string() + "/");
}

// Writes `bytes` as file `name` of the folder; an absent file when `present` is false.
inline std::u16string WriteFuzzFile(std::string_view name, std::string_view bytes,
                                    bool present = true) {
  const std::filesystem::path path = FuzzFolder() / std::string(name);
  if (!present) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  } else if (std::FILE* f = std::fopen(path.string().c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return base::Utf8ToUtf16(path.string());
}

}  // namespace orvane::fuzz
