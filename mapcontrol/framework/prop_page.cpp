/*
 * Carries values between dialog fields, the members a page holds and the control's named
 * properties. UpdateDialog and ApplyChanges each run the page's DoDataExchange once with a fresh
 * exchange that fixes the direction. On opening, a field's DDP_ call must precede its DDX_ call,
 * because it fetches the value that DDX_ shows. On apply, bindings keep pointers to the held
 * members, and DDP_PostProcessing reads them last, after DDX_ has parsed the fields. The page's
 * m_shown outlives each exchange and decides which values count as changed.
 */
#include "mapcontrol/framework/prop_page.h"

#include <charconv>
#include <limits>
#include <optional>

namespace orvane {
namespace {

std::u16string IntegerText(std::int64_t value) {
  // The longest 64-bit value takes 20 characters, so the conversion always fits. No terminator is
  // written; the length comes from result.ptr.
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::u16string(buf, result.ptr);
}

// A whole number in decimal, with an optional sign and blanks around it,
// within min..max; nothing else is one.
std::optional<std::int64_t> ParseWholeNumber(std::u16string_view text, std::int64_t min,
                                             std::int64_t max) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
  while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
  bool negative = false;
  // Takes at most one sign, so "+-5" and "- 5" fail at the digit test below.
  if (b < e && (text[b] == u'+' || text[b] == u'-')) negative = text[b++] == u'-';
  // Catches empty text, blanks alone and a lone sign.
  if (b == e) return std::nullopt;
  std::int64_t magnitude = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Allowing max + 1 lets the magnitude of the minimum through: for 16 bits "-32768" passes,
    // while "32768" is caught by the range test below. Stopping here also keeps the product from
    // overflowing with the 16- and 32-bit limits used in this code.
    if (magnitude > max + 1) return std::nullopt;  // far enough to know it is too large
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::u16string WholeNumberMessage(std::int64_t min, std::int64_t max) {
  return u"Enter a whole number from " + IntegerText(min) + u" to " + IntegerText(max) + u".";
}

template <typename T>
void DdpText(CDataExchange& dx, int id, T& value, const char16_t* property, VarType type) {
  if (dx.Failed()) return;
  if (dx.SaveAndValidate()) {
    // Only the address is recorded; the member still holds its old value until DDX_Text parses the
    // field.
    dx.Bind({id, property, false, &value});
    return;
  }
  Variant stored, converted;
  // A property that cannot be read or converted leaves the held value as it was, and the field
  // shows that.
  if (!orvane::Failed(dx.properties().GetProperty(property, &stored)) &&
      !orvane::Failed(ChangeType(stored, type, &converted))) {
    value = static_cast<T>(type == VarType::I2 ? converted.GetI2() : converted.GetI4());
  }
  dx.Bind({id, property, false, &value});
}

template <typename T>
void DdxText(CDataExchange& dx, int id, T& value) {
  if (dx.Failed()) return;
  // Must come first, so that a refusal here or in a following DDV_ check names this field.
  dx.PrepareField(id);
  if (!dx.SaveAndValidate()) {
    dx.dialog().SetItemText(id, IntegerText(value));
    return;
  }
  constexpr std::int64_t min = std::numeric_limits<T>::min();
  constexpr std::int64_t max = std::numeric_limits<T>::max();
  const std::optional<std::int64_t> parsed = ParseWholeNumber(dx.dialog().GetItemText(id), min, max);
  if (!parsed) {
    dx.Fail(WholeNumberMessage(min, max));
    return;
  }
  value = static_cast<T>(*parsed);
}

Variant ValueOf(const CDataExchange::Binding& b) {
  // Tested first because a check mark is also held as a 32-bit integer and would otherwise be put
  // as a number.
  if (b.checkBox) return Variant::Bool(*std::get<std::int32_t*>(b.held) != 0);
  if (const auto* p = std::get_if<std::int16_t*>(&b.held)) return Variant::I2(**p);
  return Variant::I4(*std::get<std::int32_t*>(b.held));
}

}  // namespace

CDataExchange::CDataExchange(COlePropertyPage& page, PageDialog& dialog,
                             PropertyAccess& properties, bool saveAndValidate)
    : m_page(page), m_dialog(dialog), m_properties(properties), m_saveAndValidate(saveAndValidate) {}

void CDataExchange::Fail(std::u16string_view message) {
  // The first refusal wins, so the user gets one message and the focus goes to one field.
  if (m_failed) return;
  m_failed = true;
  m_failedId = m_lastFieldId;
  m_dialog.ReportFieldError(m_lastFieldId, message);
}

void CDataExchange::Bind(Binding binding) { m_bindings.push_back(std::move(binding)); }

void DDP_Check(CDataExchange& dx, int id, std::int32_t& value, const char16_t* property) {
  if (dx.Failed()) return;
  if (!dx.SaveAndValidate()) {
    Variant stored, converted;
    if (!Failed(dx.properties().GetProperty(property, &stored)) &&
        !Failed(ChangeType(stored, VarType::Bool, &converted))) {
      // Reduces the property to exactly 1 or 0.
      value = converted.GetBool() ? 1 : 0;
    }
  }
  dx.Bind({id, property, true, &value});
}

void DDP_Text(CDataExchange& dx, int id, std::int16_t& value, const char16_t* property) {
  DdpText(dx, id, value, property, VarType::I2);
}

void DDP_Text(CDataExchange& dx, int id, std::int32_t& value, const char16_t* property) {
  DdpText(dx, id, value, property, VarType::I4);
}

void DDX_Check(CDataExchange& dx, int id, std::int32_t& value) {
  if (dx.Failed()) return;
  dx.PrepareField(id);
  if (dx.SaveAndValidate()) {
    value = dx.dialog().GetCheck(id) ? 1 : 0;
  } else {
    dx.dialog().SetCheck(id, value != 0);
  }
}

void DDX_Text(CDataExchange& dx, int id, std::int16_t& value) { DdxText(dx, id, value); }
void DDX_Text(CDataExchange& dx, int id, std::int32_t& value) { DdxText(dx, id, value); }

void DDV_MinMaxShort(CDataExchange& dx, std::int16_t value, std::int16_t min, std::int16_t max) {
  // Opening is not checked, so a property already out of range can still be shown. The value was
  // read by the preceding DDX_ call, whose field takes the blame.
  if (dx.Failed() || !dx.SaveAndValidate()) return;
  if (value < min || value > max) {
    dx.Fail(u"Enter a number from " + IntegerText(min) + u" to " + IntegerText(max) + u".");
  }
}

void DDP_PostProcessing(CDataExchange& dx) {
  // A refused field ends the exchange before the first put, so the control never receives part of
  // a page.
  if (dx.Failed()) return;
  auto& shown = dx.page().m_shown;
  auto shownValue = [&](int id) -> Variant* {
    for (auto& s : shown) {
      if (s.id == id) return &s.value;
    }
    return nullptr;
  };
  for (const CDataExchange::Binding& b : dx.bindings()) {
    const Variant value = ValueOf(b);
    // Looked up anew for each binding, because the push_back below may move the entries and
    // invalidate earlier pointers.
    Variant* before = shownValue(b.id);
    // A field never shown before is always put. One that showed 5 and now reads " 05 " parses to 5
    // again and is skipped.
    if (dx.SaveAndValidate() && (before == nullptr || !(*before == value))) {
      dx.properties().PutProperty(b.property, value);
    }
    // The value becomes the new baseline in both directions, so a second apply without an edit
    // puts nothing.
    if (before) {
      *before = value;
    } else {
      shown.push_back({b.id, value});
    }
  }
}

COlePropertyPage::COlePropertyPage(int dialogId, int captionId)
    : m_dialogId(dialogId), m_captionId(captionId) {}

COlePropertyPage::~COlePropertyPage() = default;

void COlePropertyPage::SetHelpInfo(std::u16string_view description, std::u16string_view helpFile,
                                   std::uint32_t helpContext) {
  m_helpDescription = description;
  m_helpFile = helpFile;
  m_helpContext = helpContext;
}

void COlePropertyPage::UpdateDialog(PageDialog& dialog, PropertyAccess& properties) {
  CDataExchange dx(*this, dialog, properties, false);
  DoDataExchange(dx);
}

bool COlePropertyPage::ApplyChanges(PageDialog& dialog, PropertyAccess& properties) {
  CDataExchange dx(*this, dialog, properties, true);
  DoDataExchange(dx);
  // False means a field was refused; a put that the control refuses does not affect it.
  return !dx.Failed();
}

}  // namespace orvane
