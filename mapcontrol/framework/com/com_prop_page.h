#pragma once
// CComPropertyPage: the COM object of a property page. It shows the page's
// dialog resource inside a host's property frame and moves values between
// the dialog and the objects' automation properties, by name, through the
// page's data exchange.

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/fallible_buffer.h"
#include "base/malloc_allocated.h"
#include "mapcontrol/framework/com/com_ptr.h"
#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/prop_page.h"

namespace orvane::com {

using PageFactory = std::unique_ptr<COlePropertyPage> (*)();

// Creates a page object asked for `riid`.
HRESULT CreatePropertyPageObject(PageFactory create, IUnknown* outer, REFIID riid, void** ppv) noexcept;

// The size in pixels of the module's dialog `dialogId` as the dialog manager
// lays it out: its dialog units in the base units of its own font (the
// system font for a dialog without one).
SIZE DialogPixelSize(int dialogId);

class CComPropertyPage : public IPropertyPage2, public base::MallocAllocated {
 public:
  explicit CComPropertyPage(std::unique_ptr<COlePropertyPage> page);
  CComPropertyPage(const CComPropertyPage&) = delete;
  CComPropertyPage& operator=(const CComPropertyPage&) = delete;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IPropertyPage
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) noexcept override;
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) noexcept override;
  STDMETHODIMP Deactivate() noexcept override;
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) noexcept override;
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) noexcept override;
  STDMETHODIMP Show(UINT cmdShow) noexcept override;
  STDMETHODIMP Move(LPCRECT rect) noexcept override;
  STDMETHODIMP IsPageDirty() noexcept override;
  STDMETHODIMP Apply() noexcept override;
  STDMETHODIMP Help(LPCOLESTR helpDir) noexcept override;
  STDMETHODIMP TranslateAccelerator(MSG* msg) noexcept override;

  // IPropertyPage2
  STDMETHODIMP EditProperty(DISPID id) noexcept override;

 private:
  class CDialog;
  class CObjects;
  virtual ~CComPropertyPage();
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void SetDirty(bool dirty);
  void ReleaseObjects();

  std::atomic<ULONG> m_refs{1};
  std::unique_ptr<COlePropertyPage> m_page;
  ComPtr<IPropertyPageSite> m_site;
  base::FallibleBuffer<IDispatch*> m_objects;  // a reference each
  HWND m_dialog = nullptr;
  bool m_dirty = false;
  bool m_updating = false;  // the page fills its fields: no user change
};

}  // namespace orvane::com
