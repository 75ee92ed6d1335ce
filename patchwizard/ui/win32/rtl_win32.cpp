// Win32 back end of the run-time helpers.

#include <windows.h>

#include <memory>

#include "base/system_error.h"
#include "patchwizard/ui/rtl.h"
#include "patchwizard/ui/win32/wide.h"

namespace orvane::ui {

namespace {

using win32::FromWide;
using win32::ToWide;

}  // namespace

std::vector<std::u16string> ProcessArguments() {
  std::vector<std::u16string> arguments = SplitCommandLine(FromWide(GetCommandLineW()));
  // The program itself is named by its module, as the loader found it.
  std::wstring module(MAX_PATH, L'\0');
  DWORD length = 0;
  // GetModuleFileNameW returns the buffer's size when the path was cut short, so the buffer
  // doubles from 260 until the path fits or the size reaches 33280, the first doubling past 32768.
  // A failure returns 0 and ends the loop as well.
  while ((length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()))) ==
             module.size() &&
         module.size() < 32768) {
    module.resize(module.size() * 2);
  }
  module.resize(length);
  // Argument 0 is replaced, or added when the command line gave none, so the list always has at
  // least one entry.
  if (arguments.empty()) {
    arguments.push_back(FromWide(module));
  } else {
    arguments[0] = FromWide(module);
  }
  return arguments;
}

bool FileExists(std::u16string_view fileName) {
  const DWORD attributes = GetFileAttributesW(ToWide(fileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uint32_t FileGetAttr(std::u16string_view fileName) {
  const DWORD attributes = GetFileAttributesW(ToWide(fileName).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? faInvalid : attributes;
}

namespace {

// Owns the handle: the destructor closes it if Close was not called, and copying is barred because
// two owners would close it twice.
class Win32OpenedFile final : public OpenedFile {
 public:
  Win32OpenedFile(HANDLE file, std::u16string_view fileName) : m_file(file), m_fileName(fileName) {}
  ~Win32OpenedFile() override {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  }
  Win32OpenedFile(const Win32OpenedFile&) = delete;
  Win32OpenedFile& operator=(const Win32OpenedFile&) = delete;

  base::Status Size(std::uint64_t* size) override {
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(m_file, &bytes)) return base::SystemFailure(u"read the size of", m_fileName, GetLastError());
    *size = static_cast<std::uint64_t>(bytes.QuadPart);
    return {};
  }

  base::Status Close() override {
    const HANDLE file = m_file;
    // Cleared before the call, so that the destructor does not close the handle again even when
    // CloseHandle fails.
    m_file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) return base::SystemFailure(u"close", m_fileName, GetLastError());
    return {};
  }

 private:
  HANDLE m_file;
  std::u16string m_fileName;
};

class Win32FileSystem final : public FileSystem {
 public:
  base::Status OpenForReading(std::u16string_view fileName, std::unique_ptr<OpenedFile>* file) override {
    // A failed open leaves the caller with null, not with an earlier file.
    file->reset();
    // Sharing for writing lets the open succeed when another program already has the file open for
    // writing.
    const HANDLE handle = CreateFileW(ToWide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return base::SystemFailure(u"open", fileName, GetLastError());
    *file = std::make_unique<Win32OpenedFile>(handle, fileName);
    return {};
  }
};

}  // namespace

// Made on first use and shared by its callers; it holds no state.
FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

}  // namespace orvane::ui
