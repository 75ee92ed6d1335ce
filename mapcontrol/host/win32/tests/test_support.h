#pragma once
// Helpers of the tests that use ORVANE.OCX as a host or the system would:
// where the module is, running a program, reading the registry, COM setup.

#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::com_test {

// The Windows types, not the framework's portable ones of the same name.
using HRESULT = ::HRESULT;
using DISPID = ::DISPID;

// ORVANE.OCX beside the test program.
std::wstring OcxPath();
std::wstring TestDirectory();

// Runs `commandLine` and returns its exit code, or -1 when it did not start
// or did not end within `timeoutMs`.
int RunProgram(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// A string value under HKEY_CLASSES_ROOT; `name` null is the default value.
std::optional<std::wstring> ReadClassesString(const std::wstring& key, const wchar_t* name = nullptr);
bool ClassesKeyExists(const std::wstring& key);

std::wstring GuidText(const GUID& g);

// Arguments as a C++ client builds them.
VARIANT I2(short v);
VARIANT I4(long v);
VARIANT R8(double v);
VARIANT Str(const wchar_t* s);  // the variant owns a new BSTR

struct CallResult {
  HRESULT hr;
  VARIANT value;
  EXCEPINFO excep;
  UINT argError;
};

// Calls `id` with `args` given in declaration order (they are cleared); a
// put passes its value as the named DISPID_PROPERTYPUT argument.
CallResult Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args);

// The DISPID of `name`, or DISPID_UNKNOWN.
DISPID IdOf(IDispatch* d, const wchar_t* name);

// Initialises COM (apartment threaded) for the life of the object.
class ComApartment {
 public:
  ComApartment() { m_hr = OleInitialize(nullptr); }
  ~ComApartment() {
    if (SUCCEEDED(m_hr)) OleUninitialize();
  }
  HRESULT result() const { return m_hr; }

 private:
  HRESULT m_hr;
};

// Owns one interface pointer.
template <typename T>
class Ptr {
 public:
  Ptr() = default;
  ~Ptr() { Reset(); }
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  T** Out() {
    Reset();
    return &m_p;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Releases and returns what Release returned (0 for none).
  ULONG Reset() {
    ULONG refs = 0;
    if (m_p) refs = m_p->Release();
    m_p = nullptr;
    return refs;
  }

 private:
  T* m_p = nullptr;
};

// A 24-bit top-down DIB section selected into a memory DC, every pixel
// `colour` (a COLORREF, 0x00BBGGRR) to begin with.
class DibDc {
 public:
  DibDc(int width, int height, std::uint32_t colour);
  ~DibDc();
  DibDc(const DibDc&) = delete;
  DibDc& operator=(const DibDc&) = delete;

  bool ok() const { return m_bits != nullptr; }
  HDC dc() const { return m_dc; }
  // Sets every byte of the bitmap, padding included.
  void Fill(std::uint8_t value);
  // The pixels of row `y`, three bytes each (blue, green, red).
  const std::uint8_t* Row(int y);
  // The pixel at (x, y) as a COLORREF.
  std::uint32_t Pixel(int x, int y);

 private:
  int m_width;
  int m_height;
  HDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  std::uint8_t* m_bits = nullptr;
};

}  // namespace orvane::com_test
