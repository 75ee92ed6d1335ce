// Win32 back end of the run-time helpers.

#include <windows.h>

#include "patchwizard/ui/rtl.h"
#include "patchwizard/ui/win32/wide.h"

namespace orvane::ui {

namespace {

using win32::FromWide;
using win32::Wide;

std::u16string SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length > 0 && buffer != nullptr) {
    text = Trim(FromWide(std::wstring_view(buffer, length)));
  } else {
    text = u"error " + FromWide(std::to_wstring(error));
  }
  LocalFree(buffer);
  return text;
}

std::u16string Describe(std::u16string_view operation, std::u16string_view fileName, DWORD error) {
  std::u16string text(operation);
  text += u" \"";
  text += fileName;
  text += u"\": ";
  text += SystemMessage(error);
  return text;
}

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
  const DWORD attributes = GetFileAttributesW(Wide(fileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::uint32_t FileGetAttr(std::u16string_view fileName) {
  const DWORD attributes = GetFileAttributesW(Wide(fileName).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? faInvalid : attributes;
}

FileSizeResult ReadFileSize(std::u16string_view fileName) {
  FileSizeResult result;
  const HANDLE file = CreateFileW(Wide(fileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = Describe(u"Cannot open file", fileName, GetLastError());
    return result;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    result.error = Describe(u"Cannot read the size of file", fileName, GetLastError());
    CloseHandle(file);
    return result;
  }
  if (!CloseHandle(file)) {
    result.error = Describe(u"Cannot close file", fileName, GetLastError());
    return result;
  }
  result.ok = true;
  result.size = static_cast<std::uint64_t>(size.QuadPart);
  return result;
}

}  // namespace orvane::ui
