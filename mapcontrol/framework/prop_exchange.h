#pragma once
// Property exchange: one routine of the control saves, loads and resets its
// persisted properties through this interface; the storage forms (property
// bag, binary stream) are back ends of it.

#include <cstdint>

namespace orvane {

class CPropExchange {
 public:
  virtual ~CPropExchange() = default;

  // True when values flow into the control (load or reset).
  virtual bool IsLoading() const = 0;

  // Exchanges the version of the stored data; on load `*version` receives
  // the stored one (or `defaultVersion` when none is stored).
  virtual bool ExchangeVersion(std::uint32_t* version, std::uint32_t defaultVersion,
                               bool convert) = 0;

  // On save writes `*value` under `name`; on load reads it, or stores
  // `defaultValue` when the name is missing or its value unreadable; on
  // reset stores `defaultValue`.
  virtual bool ExchangeBool(const char16_t* name, bool* value, bool defaultValue) = 0;
  virtual bool ExchangeShort(const char16_t* name, std::int16_t* value,
                             std::int16_t defaultValue) = 0;
};

// The exchange that resets every property to its default.
class CResetPropExchange : public CPropExchange {
 public:
  bool IsLoading() const override { return true; }
  bool ExchangeVersion(std::uint32_t* version, std::uint32_t defaultVersion, bool) override {
    *version = defaultVersion;
    return true;
  }
  bool ExchangeBool(const char16_t*, bool* value, bool defaultValue) override {
    *value = defaultValue;
    return true;
  }
  bool ExchangeShort(const char16_t*, std::int16_t* value, std::int16_t defaultValue) override {
    *value = defaultValue;
    return true;
  }
};

// Makes a version word from major and minor numbers, as stored.
constexpr std::uint32_t MakeVersion(std::uint16_t major, std::uint16_t minor) {
  return (static_cast<std::uint32_t>(major) << 16) | minor;
}

}  // namespace orvane
