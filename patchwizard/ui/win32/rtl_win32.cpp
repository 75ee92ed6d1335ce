// Win32 back end of the run-time helpers.

#include <windows.h>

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
  while ((length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()))) ==
             module.size() &&
         module.size() < 32768) {
    module.resize(module.size() * 2);
  }
  module.resize(length);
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

base::Status ReadFileSize(std::u16string_view fileName, std::uint64_t* size) {
  *size = 0;
  const HANDLE file = CreateFileW(ToWide(fileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return base::SystemFailure(u"open", fileName, GetLastError());
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(file, &bytes)) {
    const base::Status failure = base::SystemFailure(u"read the size of", fileName, GetLastError());
    CloseHandle(file);
    return failure;
  }
  if (!CloseHandle(file)) return base::SystemFailure(u"close", fileName, GetLastError());
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return {};
}

}  // namespace orvane::ui
