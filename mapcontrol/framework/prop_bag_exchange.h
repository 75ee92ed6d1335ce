#pragma once
// Persistence by name: a control's properties saved to and loaded from a
// property bag, the form a web page's parameter list or a form designer's
// text file takes. Values are stored as automation values; on load each is
// converted to the property's type, so a bag that holds text ("1000",
// "True") loads as well as one that holds numbers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapcontrol/framework/prop_exchange.h"
#include "mapcontrol/framework/types.h"
#include "mapcontrol/framework/variant.h"

namespace orvane {

class COleControl;

// Where a bag's values live. The COM back end adapts IPropertyBag to it.
class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  // The value stored under `name`, or nothing when there is none or it
  // cannot be read (both load the property's default).
  virtual std::optional<Variant> Read(std::u16string_view name) = 0;
  // Stores `value` under `name`. A failure ends the save with its result.
  virtual HRESULT Write(std::u16string_view name, const Variant& value) = 0;
  // Whether a Read answered nothing because memory for its value ran out;
  // the load then fails as a whole.
  virtual bool RanOutOfMemory() const { return false; }
};

// A bag in memory, in the order values were first written. Names match
// without regard to case, as parameter lists do.
class MemoryPropertyBag : public PropertyBag {
 public:
  using Entry = std::pair<std::u16string, Variant>;

  std::optional<Variant> Read(std::u16string_view name) override;
  HRESULT Write(std::u16string_view name, const Variant& value) override;

  const std::vector<Entry>& entries() const { return m_entries; }
  bool Contains(std::u16string_view name) const { return IndexOf(name) != m_entries.size(); }
  void Clear() { m_entries.clear(); }

 private:
  std::size_t IndexOf(std::u16string_view name) const;
  std::vector<Entry> m_entries;
};

// Names compared as automation and parameter lists compare them.
bool PropertyNamesMatch(std::u16string_view a, std::u16string_view b);

// The exchange over a bag: saving writes each property under its name,
// loading reads and converts it. A missing or unconvertible value takes
// the default. The version goes under "_Version" as a 32-bit integer.
class CPropertyBagExchange : public CPropExchange {
 public:
  CPropertyBagExchange(PropertyBag& bag, bool loading) : m_bag(bag), m_loading(loading) {}

  bool IsLoading() const override { return m_loading; }
  bool ExchangeVersion(std::uint32_t* version, std::uint32_t defaultVersion,
                       bool convert) override;
  bool ExchangeBool(const char16_t* name, bool* value, bool defaultValue) override;
  bool ExchangeShort(const char16_t* name, std::int16_t* value,
                     std::int16_t defaultValue) override;

  // The first failure of a save (S_OK when every write succeeded).
  HRESULT status() const { return m_status; }

 private:
  // Reads `name` converted to `type`, or nothing.
  std::optional<Variant> ReadAs(const char16_t* name, VarType type);
  bool Write(const char16_t* name, const Variant& value);

  PropertyBag& m_bag;
  bool m_loading;
  HRESULT m_status = kS_OK;
};

inline constexpr const char16_t* kVersionPropertyName = u"_Version";

// Loads `control` from `bag` through its DoPropExchange. Loading never fails
// on account of a value; afterwards the control counts as unmodified (it
// matches its storage) and a repaint is requested. Returns S_OK, or
// E_OUTOFMEMORY when memory ran out on the way (the bag's RanOutOfMemory);
// the control then holds what it held before, its modified flag too (the
// values are put back from a record taken first, which needs no memory for
// a control whose properties are numbers).
HRESULT LoadFromBag(COleControl& control, PropertyBag& bag);

// Saves `control` into `bag`. Returns S_OK, the first failed write's
// result, or E_OUTOFMEMORY. The modified flag is left to the caller, which
// knows whether the save was to the control's own storage.
HRESULT SaveToBag(COleControl& control, PropertyBag& bag);

}  // namespace orvane
