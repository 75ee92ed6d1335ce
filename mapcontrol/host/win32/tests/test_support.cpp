/*
 * Reaches the module under test from outside: finds it beside the test program, runs command
 * lines, reads HKEY_CLASSES_ROOT, calls IDispatch members and supplies a bitmap to draw into. The
 * VARIANT builders feed Call, which takes over their contents and clears them after Invoke. DibDc
 * pairs a memory DC with pixels the test reads directly, so its accessors flush GDI first.
 * Failures come back as values (-1, nullopt, DISPID_UNKNOWN, ok() false) and the calling test
 * decides what they mean.
 */
#include "mapcontrol/host/win32/tests/test_support.h"

#include <oleauto.h>

#include <cstring>

#include "mapcontrol/platform/device_context.h"

namespace orvane::com_test {

std::wstring TestDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  // The separator is cut off too: C:\t\a.exe gives C:\t.
  return dir.substr(0, dir.find_last_of(L"\\/"));
}

std::wstring OcxPath() { return TestDirectory() + L"\\ORVANE.OCX"; }

int RunProgram(const std::wstring& commandLine, DWORD timeoutMs) {
  // CreateProcessW may write into its command line, so it gets a copy of its own.
  std::wstring line = commandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  int code = -1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    if (GetExitCodeProcess(pi.hProcess, &exitCode)) code = static_cast<int>(exitCode);
  } else {
    // On a timeout the process is ended and the result stays -1, not the 1 given here as its exit
    // code.
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

std::optional<std::wstring> ReadClassesString(const std::wstring& key, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  // The size is in bytes. A missing key, a value that is not a string and one too long for the
  // buffer all give nullopt.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

bool ClassesKeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::wstring GuidText(const GUID& g) {
  // The text is 38 characters with its braces, and 39 with the terminator.
  wchar_t buffer[40] = {};
  StringFromGUID2(g, buffer, 40);
  return buffer;
}

VARIANT I2(short v) {
  VARIANT x;
  V_VT(&x) = VT_I2;
  V_I2(&x) = v;
  return x;
}
VARIANT I4(long v) {
  VARIANT x;
  V_VT(&x) = VT_I4;
  V_I4(&x) = v;
  return x;
}
VARIANT R8(double v) {
  VARIANT x;
  V_VT(&x) = VT_R8;
  V_R8(&x) = v;
  return x;
}
// The BSTR is freed when Call clears its arguments. A variant that never goes through Call needs
// VariantClear.
VARIANT Str(const wchar_t* s) {
  VARIANT x;
  V_VT(&x) = VT_BSTR;
  V_BSTR(&x) = SysAllocString(s);
  return x;
}

CallResult Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args) {
  // DISPPARAMS holds the arguments last first: (a, b, c) is passed as c, b, a. The value of a put,
  // given last, so lands at index 0, where the one named argument has to be.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                    static_cast<UINT>(reversed.size()), 0};
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  CallResult r{};
  VariantInit(&r.value);
  // A start value that stays visible when Invoke does not report an argument.
  r.argError = 12345;
  r.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &r.value, &r.excep, &r.argError);
  // Cleared whether or not the call succeeded. The result in r.value is left for the caller to
  // clear.
  for (VARIANT& v : reversed) VariantClear(&v);
  return r;
}

DISPID IdOf(IDispatch* d, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
  return id;
}

DibDc::DibDc(int width, int height, std::uint32_t colour) : m_width(width), m_height(height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so row 0 is first in memory and Row can count
  // forward from m_bits.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
  if (m_bits == nullptr) return;
  m_old = SelectObject(m_dc, m_bitmap);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = m_bits + static_cast<std::size_t>(y) * platform::DibStride(width);
    for (int x = 0; x < width; ++x) {
      // Blue is the high byte of a COLORREF but the first byte in memory: 0x112233 is stored as 11
      // 22 33. Pixel puts the bytes together again the same way.
      row[x * 3] = static_cast<std::uint8_t>(colour >> 16);
      row[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
  }
}

DibDc::~DibDc() {
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  if (m_old != nullptr) SelectObject(m_dc, m_old);
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

void DibDc::Fill(std::uint8_t value) {
  // GDI may batch its drawing. Without the flush, a pending call could still land on top of the
  // bytes written here.
  GdiFlush();
  std::memset(m_bits, value, static_cast<std::size_t>(platform::DibStride(m_width)) * m_height);
}

const std::uint8_t* DibDc::Row(int y) {
  GdiFlush();
  return m_bits + static_cast<std::size_t>(y) * platform::DibStride(m_width);
}

std::uint32_t DibDc::Pixel(int x, int y) {
  const std::uint8_t* p = Row(y) + x * 3;
  return p[2] | (p[1] << 8) | (p[0] << 16);
}

}  // namespace orvane::com_test
