#pragma once
// A property page's dialog without a window: each addressed control of a
// dialog layout holds a text and a check mark, which tests set and read as
// a user would, and refused fields are recorded instead of shown. Beside
// it, access to a control's properties through its own dispatch table, as
// the Windows build reaches them through IDispatch.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mapcontrol/framework/dialog_template.h"
#include "mapcontrol/framework/prop_page.h"

namespace orvane {

class COleControl;

class HeadlessDialog : public PageDialog {
 public:
  // One field per control of `layout` that has an id.
  explicit HeadlessDialog(const DialogTemplate& layout);

  std::u16string GetItemText(int id) const override;
  void SetItemText(int id, std::u16string_view text) override;
  bool GetCheck(int id) const override;
  void SetCheck(int id, bool checked) override;
  void ReportFieldError(int id, std::u16string_view message) override;

  struct FieldError {
    int id;
    std::u16string message;
  };
  const std::vector<FieldError>& errors() const { return m_errors; }
  void ClearErrors() { m_errors.clear(); }
  // The field that has the focus after a refusal, or kNoControlId.
  int focus() const { return m_focus; }
  // Ids that were addressed but are not in the layout, in order; a page
  // that binds a control its dialog lacks shows up here.
  const std::vector<int>& unknownIds() const { return m_unknownIds; }

 private:
  struct Field {
    DialogItemKind kind;
    std::u16string text;
    bool checked = false;
  };
  Field* Find(int id);
  const Field* Find(int id) const;

  std::map<int, Field> m_fields;
  std::vector<FieldError> m_errors;
  int m_focus = kNoControlId;
  mutable std::vector<int> m_unknownIds;
};

// A control's properties by name, through its dispatch table.
class ControlPropertyAccess : public PropertyAccess {
 public:
  explicit ControlPropertyAccess(COleControl& control) : m_control(control) {}
  HRESULT GetProperty(std::u16string_view name, Variant* value) override;
  HRESULT PutProperty(std::u16string_view name, const Variant& value) override;

 private:
  COleControl& m_control;
};

}  // namespace orvane
