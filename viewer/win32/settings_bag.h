#pragma once
// IPropertyBag over the viewer's settings file: the control saves its
// properties into it and loads them from it, as from a form's text.

#include <ocidl.h>

#include "viewer/settings_file.h"

namespace orvane::viewer {

class CSettingsBag final : public IPropertyBag {
 public:
  // The bag reads and writes `settings`, which outlives it.
  static CSettingsBag* Create(SettingsFile& settings);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IPropertyBag. Values are kept as text (numbers in decimal, booleans as
  // "True" and "False") and converted to the type the reader asks for.
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) noexcept override;
  STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) noexcept override;

 private:
  explicit CSettingsBag(SettingsFile& settings) : m_settings(settings) {}
  ~CSettingsBag() = default;

  LONG m_refs = 1;
  SettingsFile& m_settings;
};

}  // namespace orvane::viewer
