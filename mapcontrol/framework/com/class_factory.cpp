/*
 * A reference-counted class object that makes instances by forwarding to the creation function it
 * was given. GetClassObject builds one and leaves its lifetime to the reference the caller
 * receives.
 */
#include "mapcontrol/framework/com/class_factory.h"
#include "mapcontrol/framework/com/com_debug.h"

#include <new>

#include "mapcontrol/framework/com/com_ptr.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

CComClassFactory::CComClassFactory(CreateFunction create) : m_create(create) { ObjectCreated(); }
CComClassFactory::~CComClassFactory() { ObjectDestroyed(); }

STDMETHODIMP CComClassFactory::QueryInterface(REFIID riid, void** ppv) noexcept {
  static const QiEntry table[] = {{&IID_IClassFactory, BaseOffset<IClassFactory>(this)},
                                        {nullptr, 0}};
  const HRESULT hr = FindInterface(this, table, riid, ppv);
  if (SUCCEEDED(hr)) AddRef();
  if (hr == E_NOINTERFACE) TraceNoInterface(L"ClassFactory", riid);
  return hr;
}

STDMETHODIMP_(ULONG) CComClassFactory::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CComClassFactory::Release() noexcept {
  const ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP CComClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  return m_create(outer, riid, ppv);
}

STDMETHODIMP CComClassFactory::LockServer(BOOL lock) noexcept {
  // Qualified because the bare name would find this method and recurse.
  orvane::com::LockServer(lock != FALSE);
  return S_OK;
}

HRESULT GetClassObject(CreateFunction create, REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  ComPtr<CComClassFactory> factory;
  // Attach takes over the count of 1 the object starts with, and the pointer drops it on return. A
  // successful QueryInterface has raised the count to 2 by then, leaving the caller's 1; a refused
  // riid leaves 0, which deletes the object.
  factory.Attach(new (std::nothrow) CComClassFactory(create));
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, ppv);
}

}  // namespace orvane::com
