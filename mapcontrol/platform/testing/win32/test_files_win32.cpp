/*
 * Supplies the Windows side of SharedWriter over a file handle, and the code for a failed read.
 * The handle is held from construction to destruction, and INVALID_HANDLE_VALUE marks a writer
 * that did not open.
 */
#include <windows.h>

#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform::testing {

struct SharedWriter::Impl {
  HANDLE file = INVALID_HANDLE_VALUE;
};

SharedWriter::SharedWriter(const std::u16string& path) : m_impl(std::make_unique<Impl>()) {
  // OPEN_EXISTING makes a missing file a failure instead of creating it. Delete sharing is not
  // granted, so others cannot delete or rename the file meanwhile.
  m_impl->file = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
}

SharedWriter::~SharedWriter() {
  if (m_impl->file != INVALID_HANDLE_VALUE) ::CloseHandle(m_impl->file);
}

bool SharedWriter::is_open() const { return m_impl->file != INVALID_HANDLE_VALUE; }

bool SharedWriter::Append(std::span<const std::uint8_t> bytes) {
  LARGE_INTEGER zero{};
  // Seeks on each call, because another writer may have extended the file since the last one.
  if (!::SetFilePointerEx(m_impl->file, zero, nullptr, FILE_END)) return false;
  DWORD written = 0;
  return ::WriteFile(m_impl->file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
         written == bytes.size() && ::FlushFileBuffers(m_impl->file);
}

std::uint32_t ReadFaultCode() { return ERROR_READ_FAULT; }

}  // namespace orvane::platform::testing
