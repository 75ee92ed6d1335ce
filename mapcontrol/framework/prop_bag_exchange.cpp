/*
 * Moves a control's properties into and out of a bag of named values. LoadFromBag and SaveToBag
 * each build an exchange fixed to one direction and pass it to the control's DoPropExchange, which
 * calls back property by property. On load a missing or unconvertible value becomes the default,
 * while on save the first write error is kept in m_status and returned to the caller.
 */
#include "mapcontrol/framework/prop_bag_exchange.h"

#include <new>

#include "mapcontrol/framework/ole_control.h"
#include "mapcontrol/framework/prop_stream_exchange.h"

namespace orvane {
namespace {

// Folds ASCII letters alone; other characters, such as accented letters, must match exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

bool PropertyNamesMatch(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// Returns the entry count when no name matches, which callers compare against before indexing.
std::size_t MemoryPropertyBag::IndexOf(std::u16string_view name) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (PropertyNamesMatch(m_entries[i].first, name)) return i;
  }
  return m_entries.size();
}

std::optional<Variant> MemoryPropertyBag::Read(std::u16string_view name) {
  const std::size_t i = IndexOf(name);
  if (i == m_entries.size()) return std::nullopt;
  return m_entries[i].second;
}

HRESULT MemoryPropertyBag::Write(std::u16string_view name, const Variant& value) {
  const std::size_t i = IndexOf(name);
  if (i == m_entries.size()) {
    m_entries.emplace_back(std::u16string(name), value);
  } else {
    // Overwriting keeps the entry's place and first spelling: "Level" then "LEVEL" leaves one
    // entry named "Level".
    m_entries[i].second = value;
  }
  return kS_OK;
}

std::optional<Variant> CPropertyBagExchange::ReadAs(const char16_t* name, VarType type) {
  const std::optional<Variant> stored = m_bag.Read(name);
  if (!stored) return std::nullopt;
  Variant converted;
  if (Failed(ChangeType(*stored, type, &converted))) return std::nullopt;
  return converted;
}

bool CPropertyBagExchange::Write(const char16_t* name, const Variant& value) {
  if (Failed(m_status)) return false;  // a save stops at its first failure
  const HRESULT hr = m_bag.Write(name, value);
  // The failure is kept here because DoPropExchange may ignore the returned false and go on to the
  // next property.
  if (Failed(hr)) m_status = hr;
  return !Failed(hr);
}

bool CPropertyBagExchange::ExchangeVersion(std::uint32_t* version, std::uint32_t defaultVersion,
                                           bool convert) {
  if (!m_loading) return Write(kVersionPropertyName, Variant::I4(static_cast<std::int32_t>(*version)));
  const std::optional<Variant> stored = ReadAs(kVersionPropertyName, VarType::I4);
  *version = stored ? static_cast<std::uint32_t>(stored->GetI4()) : defaultVersion;
  // Without `convert`, a stored version other than the default gives false, though `*version` has
  // already been set.
  return convert || *version == defaultVersion;
}

bool CPropertyBagExchange::ExchangeBool(const char16_t* name, bool* value, bool defaultValue) {
  if (!m_loading) return Write(name, Variant::Bool(*value));
  const std::optional<Variant> stored = ReadAs(name, VarType::Bool);
  *value = stored ? stored->GetBool() : defaultValue;
  return true;
}

bool CPropertyBagExchange::ExchangeShort(const char16_t* name, std::int16_t* value,
                                         std::int16_t defaultValue) {
  if (!m_loading) return Write(name, Variant::I2(*value));
  const std::optional<Variant> stored = ReadAs(name, VarType::I2);
  *value = stored ? stored->GetI2() : defaultValue;
  return true;
}

HRESULT LoadFromBag(COleControl& control, PropertyBag& bag) {
  PropertySnapshot before;
  if (Failed(before.Take(control))) return kE_OUTOFMEMORY;
  try {
    CPropertyBagExchange px(bag, true);
    control.DoPropExchange(px);
  } catch (const std::bad_alloc&) {
    before.Restore(control);
    return kE_OUTOFMEMORY;
  }
  // The exchange takes an exhausted read for a missing value and stores the default, so the whole
  // load is undone here, before OnPropertiesLoaded can run.
  if (bag.RanOutOfMemory()) {
    before.Restore(control);
    return kE_OUTOFMEMORY;
  }
  control.OnPropertiesLoaded();
  return kS_OK;
}

HRESULT SaveToBag(COleControl& control, PropertyBag& bag) {
  try {
    CPropertyBagExchange px(bag, false);
    control.DoPropExchange(px);
    // Values written before a failure stay in the bag.
    return px.status();
  } catch (const std::bad_alloc&) {
    return kE_OUTOFMEMORY;
  }
}

}  // namespace orvane
