/*
 * Backs the module's COM objects with shared state: two atomic counts that together decide whether
 * the DLL may unload, and an instance handle the path and string lookups work on. The handle must
 * be set first, since with a null one Windows looks in the host's executable instead. Interface
 * lookup and string copying keep no state.
 */
#include "mapcontrol/framework/com/com_support.h"

#include <atomic>

namespace orvane::com {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
HINSTANCE g_instance = nullptr;

}  // namespace

HRESULT FindInterfaceAt(char* object, const QiEntry* table, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The first row answers, so repeated queries for IUnknown on an object give one pointer, as COM
  // identity requires.
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppv = object + table[0].offset;
    return S_OK;
  }
  for (const QiEntry* e = table; e->iid != nullptr; ++e) {
    if (IsEqualIID(riid, *e->iid)) {
      *ppv = object + e->offset;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockServer(bool lock) { lock ? ++g_locks : --g_locks; }
bool ModuleInUse() { return g_objects > 0 || g_locks > 0; }

HINSTANCE ModuleInstance() { return g_instance; }
void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }

bool ModulePath(base::FallibleBuffer<wchar_t>* path) {
  if (!path->TryResize(MAX_PATH)) return false;
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_instance, path->data(), static_cast<DWORD>(path->size()));
    if (n == 0) return false;
    // A full buffer means truncation: 260 characters of room hold a path of 259, while a longer
    // one returns 260 and retries with 520.
    if (n < path->size()) return path->TryResize(n + 1);  // keeps the terminating zero
    if (path->size() > 32768 || !path->TryResize(path->size() * 2)) return false;
  }
}

std::wstring_view LoadModuleString(UINT id) {
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadStringW hands out a pointer into the resource.
  const int n = LoadStringW(g_instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || text == nullptr) return {};
  return std::wstring_view(text, static_cast<std::size_t>(n));
}

LPOLESTR CoTaskString(std::wstring_view text) {
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(wchar_t));
  out[text.size()] = 0;
  return out;
}

}  // namespace orvane::com
