/*
 * Replaces a file's contents as a whole. The bytes go into a new temporary file beside the target,
 * which is renamed over it only once writing and closing have succeeded. An error before the
 * rename leaves the target untouched, and deletion of the temporary is then attempted, its result
 * ignored.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "mapcontrol/platform/file_writer.h"
#include "mapcontrol/platform/system_error.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {

base::Status WriteWholeFile(const std::u16string& path, std::span<const std::uint8_t> bytes) {
  if (win32::HasEmbeddedNul(path)) return SystemFailure(u"create", path, RefusalCode(Refusal::kInvalidName));
  const std::wstring target = win32::ToWide(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return SystemFailure(u"create", path, RefusalCode(Refusal::kDirectory));
  }
  // A name of our own beside the target; CREATE_NEW makes sure no other file
  // is taken over.
  static std::atomic<unsigned> counter{0};
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Only a taken name earns another try; other errors end the loop at once. The process id and the
  // atomic counter keep names apart between processes and threads.
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter++);
    file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(u"create", win32::FromWide(temporary), LastSystemError());
  DWORD writeError = ERROR_SUCCESS;
  std::size_t done = 0;
  while (done < bytes.size() && writeError == ERROR_SUCCESS) {
    // WriteFile takes a 32-bit count, so 3 GiB go out as three writes of 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
      writeError = ::GetLastError();
    } else if (written == 0) {
      // Success without progress would otherwise repeat this loop forever.
      writeError = ERROR_WRITE_FAULT;
    }
    done += written;
  }
  // Closed before the rename, since the handle shares no access and would block it.
  const DWORD closeError = ::CloseHandle(file) ? ERROR_SUCCESS : ::GetLastError();
  if (writeError != ERROR_SUCCESS || closeError != ERROR_SUCCESS) {
    ::DeleteFileW(temporary.c_str());
    return writeError != ERROR_SUCCESS ? SystemFailure(u"write", path, writeError)
                                       : SystemFailure(u"close", path, closeError);
  }
  // Both names lie in the same directory, so no copy between volumes is needed.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    return SystemFailure(u"rename", path, error);
  }
  return {};
}

}  // namespace orvane::platform
