/*
 * Implements COM objects that stand in for a container, so that a test can watch what a control
 * calls and passes. An event enters the sink through Invoke, which checks its form and hands it to
 * OnEvent, where EventSink converts the arguments and stores them for the test. The in-place site
 * logs its calls through Called, and the property bag serves Read and Write from one map through
 * Find and Set.
 */
#include "mapcontrol/host/win32/tests/com_fakes.h"

#include <gtest/gtest.h>

namespace orvane::com_test {

STDMETHODIMP EventSinkBase::QueryInterface(REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, m_iid)) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP EventSinkBase::GetTypeInfoCount(UINT* count) {
  ADD_FAILURE() << "unexpected call of the event sink's GetTypeInfoCount";
  if (count) *count = 0;
  return E_UNEXPECTED;
}

STDMETHODIMP EventSinkBase::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  ADD_FAILURE() << "unexpected call of the event sink's GetTypeInfo";
  if (info) *info = nullptr;
  return E_UNEXPECTED;
}

STDMETHODIMP EventSinkBase::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  ADD_FAILURE() << "unexpected call of the event sink's GetIDsOfNames";
  return E_UNEXPECTED;
}

STDMETHODIMP EventSinkBase::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) {
  // The flags must equal DISPATCH_METHOD exactly: 3, which adds DISPATCH_PROPERTYGET, is refused
  // too.
  if (!IsEqualIID(riid, IID_NULL) || flags != DISPATCH_METHOD || params == nullptr) {
    ADD_FAILURE() << "event " << id << " fired with flags " << flags << (params ? "" : " and no parameters")
                  << (IsEqualIID(riid, IID_NULL) ? "" : " and an IID other than IID_NULL");
    return E_UNEXPECTED;
  }
  OnEvent(id, *params);
  return S_OK;
}

void EventSink::OnEvent(DISPID id, const DISPPARAMS& params) {
  ReceivedEvent e{id, {}};
  // rgvarg holds the arguments last to first, so counting down restores declaration order: with
  // three, i takes 2, 1, 0.
  for (UINT i = params.cArgs; i-- > 0;) {
    VARIANT v;
    VariantInit(&v);
    VariantChangeType(&v, &params.rgvarg[i], 0, VT_I4);
    // An argument that does not convert is recorded as -999999, so the others keep their
    // positions.
    e.args.push_back(V_VT(&v) == VT_I4 ? V_I4(&v) : -999999);
    VariantClear(&v);
  }
  events.push_back(e);
}

STDMETHODIMP PageSite::QueryInterface(REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyPageSite)) return E_NOINTERFACE;
  *ppv = static_cast<IPropertyPageSite*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP PageSite::OnStatusChange(DWORD flags) {
  lastStatus = flags;
  return S_OK;
}

STDMETHODIMP PageSite::GetLocaleID(LCID* lcid) {
  *lcid = LOCALE_USER_DEFAULT;
  return S_OK;
}

STDMETHODIMP PageSite::GetPageContainer(IUnknown** unknown) {
  *unknown = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP InPlaceSite::QueryInterface(REFIID riid, void** ppv) {
  *ppv = nullptr;
  // Both bases derive from IUnknown, so IUnknown must always come from the same one to keep a
  // single COM identity.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
    *ppv = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
    *ppv = static_cast<IOleInPlaceSite*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

bool InPlaceSite::Called(const char* method) {
  // Recorded before the check, so calls lists refused calls as well.
  calls.emplace_back(method);
  if (m_expected.count(method) != 0) return true;
  ADD_FAILURE() << "unexpected call of the site's " << method;
  return false;
}

PropertyBag::~PropertyBag() {
  // A VARIANT has no destructor, so strings and references it holds must be released here.
  for (auto& [name, value] : m_values) VariantClear(&value);
}

STDMETHODIMP PropertyBag::QueryInterface(REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
    *ppv = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  const VARIANT* stored = Find(name);
  if (stored == nullptr) return E_INVALIDARG;
  VARIANT* source = const_cast<VARIANT*>(stored);
  // The caller's incoming type selects the result: VT_EMPTY takes the value as stored, while VT_I4
  // turns a stored string "42" into the number 42.
  if (V_VT(value) == VT_EMPTY) return VariantCopy(value, source);
  return VariantChangeType(value, source, 0, V_VT(value));
}

STDMETHODIMP PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  Set(name, *value);
  return S_OK;
}

void PropertyBag::Set(const std::wstring& name, const VARIANT& value) {
  auto it = m_values.find(name);
  if (it == m_values.end()) {
    names.push_back(name);
    VARIANT empty;
    // The new entry must be a valid empty VARIANT, because the VariantClear below runs on new and
    // existing entries alike.
    VariantInit(&empty);
    it = m_values.emplace(name, empty).first;
  }
  VariantClear(&it->second);
  VariantCopy(&it->second, const_cast<VARIANT*>(&value));
}

const VARIANT* PropertyBag::Find(const std::wstring& name) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? nullptr : &it->second;
}

}  // namespace orvane::com_test
