#pragma once
// The class object the module hands out for one creatable class.

#include <unknwn.h>

#include "base/malloc_allocated.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

class CComClassFactory : public IClassFactory, public base::MallocAllocated {
 public:
  explicit CComClassFactory(CreateFunction create);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP LockServer(BOOL lock) noexcept override;

 private:
  virtual ~CComClassFactory();
  ULONG m_refs = 1;
  CreateFunction m_create;
};

// A new class object for `create`, asked for `riid`.
HRESULT GetClassObject(CreateFunction create, REFIID riid, void** ppv) noexcept;

}  // namespace orvane::com
