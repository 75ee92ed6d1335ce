#pragma once
// Helpers of the tests that use ORVANE.OCX as a host or the system would:
// where the module is, running a program, reading the registry, COM setup.

#include <objbase.h>
#include <windows.h>

#include <optional>
#include <string>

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

}  // namespace orvane::com_test
