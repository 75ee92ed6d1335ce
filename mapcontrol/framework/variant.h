#pragma once
// The automation value: what hosts pass as arguments and get back as
// results, with conversion to a declared type as VariantChangeType does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mapcontrol/framework/types.h"

namespace orvane {

// Variant types, with their automation (VT_) values.
enum class VarType : std::uint16_t {
  Empty = 0, Null = 1, I2 = 2, I4 = 3, R4 = 4, R8 = 5, BStr = 8, Error = 10, Bool = 11,
  I1 = 16, UI1 = 17, UI2 = 18, UI4 = 19, I8 = 20, UI8 = 21,
  // By-reference forms the framework understands.
  RefI2 = 0x4000 | 2, RefVariant = 0x4000 | 12,
};

class Variant {
 public:
  Variant() = default;
  // Copies share a string's units: copying never allocates. A value and its
  // copies belong to one thread (the count of sharers is not atomic).
  Variant(const Variant& other) noexcept;
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();
  static Variant I2(std::int16_t v) { return Variant(VarType::I2, v); }
  static Variant I4(std::int32_t v) { return Variant(VarType::I4, v); }
  static Variant I8(std::int64_t v) { return Variant(VarType::I8, v); }
  static Variant UI1(std::uint8_t v) { return Variant(VarType::UI1, v); }
  static Variant UI4(std::uint32_t v) { return Variant(VarType::UI4, v); }
  static Variant R8(double v);
  static Variant R4(float v);
  static Variant Bool(bool v) { return Variant(VarType::Bool, v ? -1 : 0); }
  // A string value. Str throws std::bad_alloc when memory runs out, for
  // callers that are no host's call; TryStr answers nothing instead, and is
  // what every path a host reaches uses.
  static Variant Str(std::u16string_view s);
  static std::optional<Variant> TryStr(std::u16string_view s) noexcept;
  static Variant Null() { return Variant(VarType::Null, 0); }
  // An error value; DISP_E_PARAMNOTFOUND marks a missing optional argument.
  static Variant Error(HRESULT scode) { return Variant(VarType::Error, scode); }
  static Variant Missing() { return Error(kDISP_E_PARAMNOTFOUND); }
  // By-reference arguments: the callee writes through them.
  static Variant RefI2(std::int16_t* target);
  static Variant RefVariant(Variant* target);

  VarType type() const { return m_type; }
  bool IsMissing() const { return m_type == VarType::Error && m_int == kDISP_E_PARAMNOTFOUND; }

  // Raw access; valid for the matching type only.
  std::int64_t AsInteger() const { return m_int; }  // integer types, Bool (-1/0), Error
  double AsReal() const { return m_real; }          // R4, R8
  std::u16string_view AsString() const noexcept;
  std::int16_t* RefI2Target() const { return static_cast<std::int16_t*>(m_ref); }
  Variant* RefVariantTarget() const { return static_cast<Variant*>(m_ref); }

  // Typed reads of an already converted value.
  std::int16_t GetI2() const { return static_cast<std::int16_t>(m_int); }
  std::int32_t GetI4() const { return static_cast<std::int32_t>(m_int); }
  bool GetBool() const { return m_int != 0; }

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  Variant(VarType type, std::int64_t value) : m_type(type), m_int(value) {}
  // The units of a string value, shared by its copies and freed with the
  // last; from malloc. An empty string has none.
  struct Text;
  void ReleaseText() noexcept;
  // Every field of `other`, its text taken as it is (the caller counts it).
  void TakeFieldsOf(const Variant& other) noexcept;

  VarType m_type = VarType::Empty;
  std::int64_t m_int = 0;
  double m_real = 0;
  Text* m_text = nullptr;
  void* m_ref = nullptr;
};

// Converts `in` (a by-reference value is read through its reference) to the
// value type `to` (I2, I4, Bool or BStr) into `*out`. Returns S_OK,
// DISP_E_OVERFLOW for a number outside the target's range,
// DISP_E_TYPEMISMATCH for a value that is no number (text that does not
// parse, Null, Error), DISP_E_BADVARTYPE for an unsupported target, or
// E_OUTOFMEMORY when a string result cannot be held (nothing throws).
// `*out` is untouched on failure.
HRESULT ChangeType(const Variant& in, VarType to, Variant* out);

}  // namespace orvane
