/*
 * Keeps a dialog's fields in a map by control id, and reaches a control's properties by name
 * through its dispatch table. Every read or write of a field goes through Find, which notes ids
 * the layout lacks, so a wrong id gives an empty or false value and a record instead of a crash.
 */
#include "mapcontrol/framework/headless/headless_dialog.h"

#include "mapcontrol/framework/ole_control.h"

namespace orvane {

HeadlessDialog::HeadlessDialog(const DialogTemplate& layout) {
  for (const DialogItemTemplate& item : layout.items) {
    // Items without an id cannot be addressed and get no field. If two items share an id, the
    // later one replaces the earlier.
    if (item.id != kNoControlId) m_fields[item.id] = Field{item.kind, item.text, false};
  }
}

HeadlessDialog::Field* HeadlessDialog::Find(int id) {
  const auto it = m_fields.find(id);
  if (it != m_fields.end()) return &it->second;
  // Added on every miss, so an id that is asked for twice is listed twice.
  m_unknownIds.push_back(id);
  return nullptr;
}

const HeadlessDialog::Field* HeadlessDialog::Find(int id) const {
  const auto it = m_fields.find(id);
  if (it != m_fields.end()) return &it->second;
  m_unknownIds.push_back(id);
  return nullptr;
}

std::u16string HeadlessDialog::GetItemText(int id) const {
  const Field* f = Find(id);
  return f ? f->text : std::u16string();
}

void HeadlessDialog::SetItemText(int id, std::u16string_view text) {
  if (Field* f = Find(id)) f->text = text;
}

bool HeadlessDialog::GetCheck(int id) const {
  const Field* f = Find(id);
  // Only a check box can report true, whatever mark SetCheck stored in the field.
  return f && f->kind == DialogItemKind::CheckBox && f->checked;
}

void HeadlessDialog::SetCheck(int id, bool checked) {
  if (Field* f = Find(id)) f->checked = checked;
}

void HeadlessDialog::ReportFieldError(int id, std::u16string_view message) {
  m_errors.push_back({id, std::u16string(message)});
  // The last reported field keeps the focus, and its id is not looked up in the layout.
  m_focus = id;
}

HRESULT ControlPropertyAccess::GetProperty(std::u16string_view name, Variant* value) {
  const std::optional<DISPID> id = m_control.GetIDOfName(name);
  if (!id) return kDISP_E_UNKNOWNNAME;
  return m_control.Invoke(*id, kDispatchPropertyGet, {}, value);
}

HRESULT ControlPropertyAccess::PutProperty(std::u16string_view name, const Variant& value) {
  const std::optional<DISPID> id = m_control.GetIDOfName(name);
  if (!id) return kDISP_E_UNKNOWNNAME;
  // Invoke needs a span it may modify, so the const value is copied first.
  Variant arg = value;
  return m_control.Invoke(*id, kDispatchPropertyPut, std::span<Variant>(&arg, 1), nullptr);
}

}  // namespace orvane
