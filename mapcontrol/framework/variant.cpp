/*
 * Builds, copies and compares automation values and converts one into another type. A string value
 * points to a counted block from malloc, which copies share and the last holder frees; other
 * values keep their content in the plain fields. ChangeType first replaces a reference by what it
 * points to, then either forms text directly or takes the value through ToNumber. A number from
 * there becomes a truth value, or is rounded if real and checked against the target's range. The
 * output is assigned only as the last step of a successful path, which keeps it untouched on
 * failure.
 */
#include "mapcontrol/framework/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

namespace orvane {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Narrows the view at both ends without copying, so the result lives only as long as the caller's
// units. Text of spaces alone gives an empty view.
std::u16string_view Trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Folds only A to Z on both sides, so the outcome does not depend on a locale. The final size
// check refuses text that merely starts with the word, such as "trueish".
bool EqualsIgnoreCase(std::u16string_view s, const char* ascii) {
  std::size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (i >= s.size()) return false;
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    char a = ascii[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (c != static_cast<char16_t>(a)) return false;
  }
  return i == s.size();
}

// A decimal number in text: optional sign, digits with an optional
// fraction, an optional exponent. Anything else is no number.
std::optional<double> ParseNumber(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  if (t.empty() || t.size() > 64) return std::nullopt;
  // At most 64 characters: a fixed buffer, so a conversion needs no memory.
  char buffer[65];
  for (std::size_t k = 0; k < t.size(); ++k) {
    // Checked before the cast, which keeps only the low byte: U+0131 would otherwise turn into the
    // digit '1' (0x31).
    if (t[k] > 0x7F) return std::nullopt;
    buffer[k] = static_cast<char>(t[k]);
  }
  buffer[t.size()] = 0;
  const std::string_view ascii(buffer, t.size());
  std::size_t i = 0;
  // Reading index 0 needs no bounds check, because empty text has already been refused.
  if (ascii[i] == '+' || ascii[i] == '-') ++i;
  bool digits = false;
  while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') { ++i; digits = true; }
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') { ++i; digits = true; }
  }
  // At least one digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do
  // not.
  if (!digits) return std::nullopt;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    bool expDigits = false;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9') { ++i; expDigits = true; }
    if (!expDigits) return std::nullopt;
  }
  // Everything must be consumed, so "12abc" stops at index 2 of 5 and is refused. This scan also
  // keeps out forms that strtod itself would take, such as "inf", "nan" and hexadecimal.
  if (i != ascii.size()) return std::nullopt;
  // A magnitude too large for a double, as in "1e999", comes back as infinity, which
  // RoundToInteger later refuses.
  return std::strtod(buffer, nullptr);
}

enum class NumberKind { Integer, Real, Fail };

// The outcome of ToNumber. `kind` tells which of `integer` and `real` holds the value; `error`
// counts only for Fail, which is the initial state, so a path that sets nothing reports a type
// mismatch.
struct Number {
  NumberKind kind = NumberKind::Fail;
  std::int64_t integer = 0;
  double real = 0;
  HRESULT error = kDISP_E_TYPEMISMATCH;
};

// By-reference values end in the default case as failures, so ChangeType must resolve them before
// it calls this.
Number ToNumber(const Variant& v) {
  Number n;
  switch (v.type()) {
    case VarType::Empty:
      // The integer keeps its initial 0, so Empty counts as zero.
      n.kind = NumberKind::Integer;
      return n;
    case VarType::I1: case VarType::I2: case VarType::I4: case VarType::I8:
    case VarType::UI1: case VarType::UI2: case VarType::UI4: case VarType::UI8:
    case VarType::Bool:
      n.kind = NumberKind::Integer;
      n.integer = v.AsInteger();
      return n;
    case VarType::R4: case VarType::R8:
      n.kind = NumberKind::Real;
      n.real = v.AsReal();
      return n;
    case VarType::BStr: {
      if (EqualsIgnoreCase(Trim(v.AsString()), "true")) {
        n.kind = NumberKind::Integer;
        // The same value Variant::Bool(true) stores, so the text "true" converts to I2 as -1, just
        // as a Bool does.
        n.integer = -1;
        return n;
      }
      if (EqualsIgnoreCase(Trim(v.AsString()), "false")) {
        n.kind = NumberKind::Integer;
        return n;
      }
      if (std::optional<double> d = ParseNumber(v.AsString())) {
        n.kind = NumberKind::Real;
        n.real = *d;
      }
      return n;
    }
    default:
      return n;  // Null, Error: no number
  }
}

// Rounds half to even, as automation converts reals to integers.
std::optional<std::int64_t> RoundToInteger(double d) {
  // The limit lies a little below 2^63 (about 9.223e18), because casting a double outside the
  // 64-bit range is undefined. NaN and infinities are refused for the same reason.
  if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
  // nearbyint follows the current rounding mode; under the default one 2.5 gives 2, 3.5 gives 4
  // and -1.5 gives -2.
  return static_cast<std::int64_t>(std::nearbyint(d));
}

// Numbers as text, in a caller's buffer of 64 units.
std::u16string_view IntegerText(std::int64_t value, char16_t (&out)[64]) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  std::size_t n = 0;
  for (const char* c = buf; c != end; ++c) out[n++] = static_cast<char16_t>(*c);
  return std::u16string_view(out, n);
}

std::u16string_view RealText(double value, char16_t (&out)[64]) {
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double:
  // 2.5 gives "2.5".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return u"0";
  std::size_t n = 0;
  for (const char* c = buf; c != end; ++c) out[n++] = static_cast<char16_t>(*c);
  return std::u16string_view(out, n);
}

// A string result of a conversion; E_OUTOFMEMORY when it cannot be held.
HRESULT StringResult(std::u16string_view text, Variant* out) {
  std::optional<Variant> v = Variant::TryStr(text);
  if (!v) return kE_OUTOFMEMORY;
  *out = std::move(*v);
  return kS_OK;
}

}  // namespace

Variant Variant::R8(double v) {
  // The private constructor takes an integer, which would cut off the fraction, so the value goes
  // into m_real afterwards. m_int stays 0, which operator== relies on since it compares both
  // fields.
  Variant r(VarType::R8, 0);
  r.m_real = v;
  return r;
}

Variant Variant::R4(float v) {
  Variant r(VarType::R4, 0);
  r.m_real = v;
  return r;
}

// Header and units lie in one block. `units` is declared with one element but runs on for `size`
// units; no terminator is written, so `size` alone marks the end.
struct Variant::Text {
  std::size_t refs;
  std::size_t size;
  char16_t units[1];
};

Variant::Variant(const Variant& other) noexcept
    : m_type(other.m_type), m_int(other.m_int), m_real(other.m_real), m_text(other.m_text), m_ref(other.m_ref) {
  if (m_text) ++m_text->refs;
}

Variant::Variant(Variant&& other) noexcept
    : m_type(other.m_type), m_int(other.m_int), m_real(other.m_real), m_text(other.m_text), m_ref(other.m_ref) {
  // The count stays as it is, since the share changes hands. The source keeps its type, so a
  // moved-from string reads as an empty one.
  other.m_text = nullptr;
}

void Variant::TakeFieldsOf(const Variant& other) noexcept {
  m_type = other.m_type;
  m_int = other.m_int;
  m_real = other.m_real;
  m_text = other.m_text;
  m_ref = other.m_ref;
}

Variant& Variant::operator=(const Variant& other) noexcept {
  if (this != &other) {
    // The new share is counted before the old one is dropped. When both sides already share a
    // block with count 2, it goes to 3 and back to 2.
    if (other.m_text) ++other.m_text->refs;
    ReleaseText();
    TakeFieldsOf(other);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    ReleaseText();
    TakeFieldsOf(other);
    other.m_text = nullptr;
  }
  return *this;
}

Variant::~Variant() { ReleaseText(); }

void Variant::ReleaseText() noexcept {
  // Clearing the pointer below makes a second call harmless; the assignments rely on this function
  // to give up the old share before they overwrite the fields.
  if (m_text && --m_text->refs == 0) std::free(m_text);
  m_text = nullptr;
}

std::optional<Variant> Variant::TryStr(std::u16string_view s) noexcept {
  Variant r(VarType::BStr, 0);
  // Empty text is a BStr with a null m_text, which AsString reads as an empty view.
  if (s.empty()) return r;
  // Keeps the size computation below from wrapping round to a small block that memcpy would then
  // overrun.
  constexpr std::size_t kMaxUnits = (SIZE_MAX - sizeof(Text)) / sizeof(char16_t);
  if (s.size() > kMaxUnits) return std::nullopt;
  void* block = std::malloc(sizeof(Text) + s.size() * sizeof(char16_t));
  if (block == nullptr) return std::nullopt;
  r.m_text = static_cast<Text*>(block);
  r.m_text->refs = 1;
  r.m_text->size = s.size();
  std::memcpy(r.m_text->units, s.data(), s.size() * sizeof(char16_t));
  return r;
}

Variant Variant::Str(std::u16string_view s) {
  std::optional<Variant> r = TryStr(s);
  if (!r) throw std::bad_alloc();
  return std::move(*r);
}

std::u16string_view Variant::AsString() const noexcept {
  if (m_text == nullptr) return {};
  return std::u16string_view(m_text->units, m_text->size);
}

Variant Variant::RefI2(std::int16_t* target) {
  Variant r(VarType::RefI2, 0);
  r.m_ref = target;
  return r;
}

Variant Variant::RefVariant(Variant* target) {
  Variant r(VarType::RefVariant, 0);
  r.m_ref = target;
  return r;
}

bool operator==(const Variant& a, const Variant& b) {
  // Types must match too, so I2(3) differs from I4(3). Strings compare by content even in separate
  // blocks, references by address and not by what they point to.
  return a.m_type == b.m_type && a.m_int == b.m_int && a.m_real == b.m_real &&
         a.AsString() == b.AsString() && a.m_ref == b.m_ref;
}

HRESULT ChangeType(const Variant& in, VarType to, Variant* out) {
  if (in.type() == VarType::RefI2) {
    if (in.RefI2Target() == nullptr) return kE_POINTER;
    return ChangeType(Variant::I2(*in.RefI2Target()), to, out);
  }
  if (in.type() == VarType::RefVariant) {
    const Variant* target = in.RefVariantTarget();
    if (target == nullptr) return kE_POINTER;
    if (target->type() == VarType::RefVariant || target->type() == VarType::RefI2)
      return kDISP_E_TYPEMISMATCH;  // no chains of references
    return ChangeType(*target, to, out);
  }

  // Text is handled before ToNumber, which would turn Empty into 0 instead of "" and would refuse
  // strings that are no number.
  if (to == VarType::BStr) {
    char16_t text[64];
    switch (in.type()) {
      case VarType::Empty: return StringResult(u"", out);
      case VarType::BStr: *out = in; return kS_OK;
      case VarType::Bool: return StringResult(in.GetBool() ? u"True" : u"False", out);
      case VarType::R4: case VarType::R8: return StringResult(RealText(in.AsReal(), text), out);
      case VarType::Null: case VarType::Error: return kDISP_E_TYPEMISMATCH;
      default: return StringResult(IntegerText(in.AsInteger(), text), out);
    }
  }

  const Number n = ToNumber(in);
  if (n.kind == NumberKind::Fail) return n.error;

  if (to == VarType::Bool) {
    // Reals are tested unrounded: 0.4 is true here, although it converts to I2 as 0.
    const bool truth = n.kind == NumberKind::Integer ? n.integer != 0 : n.real != 0.0;
    *out = Variant::Bool(truth);
    return kS_OK;
  }

  std::int64_t value = n.integer;
  if (n.kind == NumberKind::Real) {
    const std::optional<std::int64_t> rounded = RoundToInteger(n.real);
    if (!rounded) return kDISP_E_OVERFLOW;
    value = *rounded;
  }
  // The range is checked on the 64-bit value before narrowing; 32768 cast first would already have
  // become -32768.
  switch (to) {
    case VarType::I2:
      if (value < std::numeric_limits<std::int16_t>::min() ||
          value > std::numeric_limits<std::int16_t>::max())
        return kDISP_E_OVERFLOW;
      *out = Variant::I2(static_cast<std::int16_t>(value));
      return kS_OK;
    case VarType::I4:
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max())
        return kDISP_E_OVERFLOW;
      *out = Variant::I4(static_cast<std::int32_t>(value));
      return kS_OK;
    default:
      // Reached only after the input has given a number, so Null with an unsupported target
      // reports a type mismatch instead.
      return kDISP_E_BADVARTYPE;
  }
}

}  // namespace orvane
