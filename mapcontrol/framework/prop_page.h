#pragma once
// Property pages: a page holds one value per field of its dialog and moves
// it between the dialog and the control's automation properties, which it
// reaches by name. The page's DoDataExchange binds each field to its
// property (DDP_), moves the value between field and held value (DDX_),
// checks it (DDV_) and ends with DDP_PostProcessing, which writes the
// changed values to the control.
//
// The dialog and the control are behind two small interfaces: the Windows
// build puts a real dialog window and the control's IDispatch behind
// them, tests a headless dialog and the control object itself.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/malloc_allocated.h"
#include "mapcontrol/framework/types.h"
#include "mapcontrol/framework/variant.h"

namespace orvane {

// The page's dialog, addressed by control id.
class PageDialog {
 public:
  virtual ~PageDialog() = default;
  virtual std::u16string GetItemText(int id) const = 0;
  virtual void SetItemText(int id, std::u16string_view text) = 0;
  virtual bool GetCheck(int id) const = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  // Tells the user why the value of field `id` was refused and puts the
  // focus on that field.
  virtual void ReportFieldError(int id, std::u16string_view message) = 0;
};

// The properties of the control a page edits, by name.
class PropertyAccess {
 public:
  virtual ~PropertyAccess() = default;
  virtual HRESULT GetProperty(std::u16string_view name, Variant* value) = 0;
  virtual HRESULT PutProperty(std::u16string_view name, const Variant& value) = 0;
};

class COlePropertyPage;

// One exchange between a page's dialog and its held values, in one
// direction. In the saving direction the first refused field ends it:
// later calls do nothing and DDP_PostProcessing writes nothing.
class CDataExchange {
 public:
  CDataExchange(COlePropertyPage& page, PageDialog& dialog, PropertyAccess& properties,
                bool saveAndValidate);

  // True when values go from the dialog to the control (apply), false when
  // they go from the control to the dialog (the page opens).
  bool SaveAndValidate() const { return m_saveAndValidate; }
  bool Failed() const { return m_failed; }
  // The field that was refused, when Failed().
  int failedId() const { return m_failedId; }

  PageDialog& dialog() { return m_dialog; }
  PropertyAccess& properties() { return m_properties; }

  // The field a following DDV_ check refers to.
  void PrepareField(int id) { m_lastFieldId = id; }
  // Refuses the last prepared field with `message`.
  void Fail(std::u16string_view message);

  // A held value bound to a property; filled by the DDP_ functions.
  using HeldValue = std::variant<std::int32_t*, std::int16_t*>;
  struct Binding {
    int id;
    std::u16string property;
    bool checkBox;  // a check mark (held as a 32-bit boolean)
    HeldValue held;
  };
  void Bind(Binding binding);
  const std::vector<Binding>& bindings() const { return m_bindings; }

  COlePropertyPage& page() { return m_page; }

 private:
  COlePropertyPage& m_page;
  PageDialog& m_dialog;
  PropertyAccess& m_properties;
  bool m_saveAndValidate;
  bool m_failed = false;
  int m_failedId = 0;
  int m_lastFieldId = 0;
  std::vector<Binding> m_bindings;
};

// Binding of a field to a property by name. When the page opens, the
// property is read into the held value; on apply the binding is recorded
// for DDP_PostProcessing.
void DDP_Check(CDataExchange& dx, int id, std::int32_t& value, const char16_t* property);
void DDP_Text(CDataExchange& dx, int id, std::int16_t& value, const char16_t* property);
void DDP_Text(CDataExchange& dx, int id, std::int32_t& value, const char16_t* property);

// Moving a held value to its field (page opens) or back (apply). A text
// that is no whole number of the held value's width refuses the field.
void DDX_Check(CDataExchange& dx, int id, std::int32_t& value);
void DDX_Text(CDataExchange& dx, int id, std::int16_t& value);
void DDX_Text(CDataExchange& dx, int id, std::int32_t& value);

// On apply: refuses the last field unless `min` <= value <= `max`.
void DDV_MinMaxShort(CDataExchange& dx, std::int16_t value, std::int16_t min, std::int16_t max);

// Ends the exchange. When the page opens it remembers what each field
// shows; on apply, when no field was refused, it writes each bound value
// that differs from what its field showed to the control's property, in
// binding order. A put the control refuses is not the page's concern: the
// control keeps its own rules, and the page shows its real value next time.
void DDP_PostProcessing(CDataExchange& dx);

// The base of a property page: its dialog, caption and help information,
// and the two directions of its data exchange. Made with new (std::nothrow),
// a page comes from malloc and its making needs nothing else: a host that
// creates one with the heap exhausted gets E_OUTOFMEMORY.
class COlePropertyPage : public base::MallocAllocated {
 public:
  COlePropertyPage(int dialogId, int captionId);
  virtual ~COlePropertyPage();
  COlePropertyPage(const COlePropertyPage&) = delete;
  COlePropertyPage& operator=(const COlePropertyPage&) = delete;

  int GetDialogId() const { return m_dialogId; }
  int GetCaptionId() const { return m_captionId; }
  // The texts stay the caller's and must live as long as the page (the
  // page's own literals).
  void SetHelpInfo(std::u16string_view description, std::u16string_view helpFile, std::uint32_t helpContext);
  std::u16string_view GetHelpDescription() const { return m_helpDescription; }
  std::u16string_view GetHelpFile() const { return m_helpFile; }
  std::uint32_t GetHelpContext() const { return m_helpContext; }

  virtual const Guid& GetClassID() const = 0;
  virtual void DoDataExchange(CDataExchange& dx) = 0;

  // The page opens or is refreshed: each bound property is read from the
  // control and shown in its field.
  void UpdateDialog(PageDialog& dialog, PropertyAccess& properties);
  // Apply: each field is parsed and checked, then the changed values are
  // written to the control. False when a field was refused: the dialog has
  // been told which and why, and nothing was written.
  bool ApplyChanges(PageDialog& dialog, PropertyAccess& properties);

 private:
  friend void DDP_PostProcessing(CDataExchange& dx);
  struct ShownValue {
    int id;
    Variant value;
  };
  // What each bound field showed after the last open or apply.
  std::vector<ShownValue> m_shown;

  int m_dialogId;
  int m_captionId;
  std::u16string_view m_helpDescription;
  std::u16string_view m_helpFile;
  std::uint32_t m_helpContext = 0;
};

}  // namespace orvane
