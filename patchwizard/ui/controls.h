#pragma once
// The widget layer's controls: plain state with events, built from a
// FormLayout. A back end shows them and reports the user's actions back through
// the same calls a program makes; it learns of changes through a FormObserver.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "patchwizard/ui/layout.h"

namespace orvane::ui {

using TNotifyEvent = std::function<void()>;

class TControl;
class TForm;

enum class ControlChange { Text, Enabled, Colour, ActivePage, Position };

// Implemented by a back end that mirrors the controls in real windows.
class FormObserver {
 public:
  virtual ~FormObserver() = default;
  virtual void ControlChanged(TControl& control, ControlChange change) = 0;
};

class TControl {
 public:
  TControl(TForm* owner, ControlKind kind, std::string_view name);
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  ControlKind Kind() const { return m_kind; }
  const std::string& Name() const { return m_name; }
  TForm& Owner() const { return *m_owner; }
  TControl* Parent() const { return m_parent; }
  const std::vector<TControl*>& Controls() const { return m_controls; }
  // The row this control was built from; null for the form itself.
  const ControlLayout* Layout() const { return m_layout; }
  // A window identifier unique within the form, stable for a layout.
  int Id() const { return m_id; }

  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int TabOrder() const { return m_tabOrder; }

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  TColour Colour() const { return m_colour; }

  // True when the user can see the control: its form is shown and every page on
  // the way up is its page control's active page.
  bool Showing() const;

 protected:
  const std::u16string& TextValue() const { return m_text; }
  // Returns whether the text changed.
  bool SetTextValue(std::u16string text);
  void SetColourValue(TColour colour);
  void Changed(ControlChange change);

 private:
  friend class TForm;

  TForm* m_owner;
  ControlKind m_kind;
  std::string m_name;
  TControl* m_parent = nullptr;
  std::vector<TControl*> m_controls;
  const ControlLayout* m_layout = nullptr;
  int m_id = 0;
  int m_left = 0;
  int m_top = 0;
  int m_width = 0;
  int m_height = 0;
  int m_tabOrder = -1;
  bool m_enabled = true;
  TColour m_colour = clBtnFace;
  std::u16string m_text;
};

class TLabel : public TControl {
 public:
  TLabel(TForm* owner, std::string_view name) : TControl(owner, ControlKind::Label, name) {}
  const std::u16string& Caption() const { return TextValue(); }
  void SetCaption(std::u16string caption) { SetTextValue(std::move(caption)); }
  // The background drawn behind the text; the text keeps the form's font colour.
  void SetColour(TColour colour) { SetColourValue(colour); }
};

class TEdit : public TControl {
 public:
  TEdit(TForm* owner, std::string_view name) : TControl(owner, ControlKind::Edit, name) {}
  const std::u16string& Text() const { return TextValue(); }
  // Fires OnChange when the text differs from the current one, whether the
  // program or the user sets it; the same text again fires nothing.
  void SetText(std::u16string text);
  TNotifyEvent OnChange;
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TForm* owner, std::string_view name) : TControl(owner, ControlKind::GroupBox, name) {}
  const std::u16string& Caption() const { return TextValue(); }
};

class TTabSheet : public TControl {
 public:
  TTabSheet(TForm* owner, std::string_view name) : TControl(owner, ControlKind::TabSheet, name) {}
  const std::u16string& Caption() const { return TextValue(); }
};

class TPageControl : public TControl {
 public:
  TPageControl(TForm* owner, std::string_view name)
      : TControl(owner, ControlKind::PageControl, name) {}

  int PageCount() const { return static_cast<int>(m_pages.size()); }
  TTabSheet& Page(int index) const { return *m_pages.at(static_cast<std::size_t>(index)); }
  int ActivePageIndex() const { return m_activePage; }
  TTabSheet* ActivePage() const;
  // The program switching pages: fires no OnChange.
  void SetActivePage(TTabSheet& page);
  // The user switching pages: fires OnChange when the page changes.
  void SelectPageByUser(int index);

  TNotifyEvent OnChange;

 private:
  friend class TForm;
  std::vector<TTabSheet*> m_pages;
  int m_activePage = -1;
};

class TButton : public TControl {
 public:
  TButton(TForm* owner, std::string_view name) : TControl(owner, ControlKind::Button, name) {}
  const std::u16string& Caption() const { return TextValue(); }
  // Runs OnClick; the back ends call it only for an enabled button.
  void Click();
  TNotifyEvent OnClick;
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TForm* owner, std::string_view name)
      : TControl(owner, ControlKind::ProgressBar, name) {}
  int Min() const { return 0; }
  int Max() const { return 100; }
  int Position() const { return m_position; }
  void SetPosition(int position);

 private:
  int m_position = 0;
};

class TForm : public TControl {
 public:
  // Builds every control of the layout; the layout must outlive the form.
  explicit TForm(const FormLayout& layout);

  const FormLayout& FormLayoutData() const { return m_formLayout; }
  const std::u16string& Caption() const { return TextValue(); }

  // Every control in the order of the layout's rows.
  const std::vector<std::unique_ptr<TControl>>& Components() const { return m_components; }
  TControl* FindComponent(std::string_view name) const;
  template <class T>
  T& Component(std::string_view name) const {
    return dynamic_cast<T&>(Required(name));
  }

  // Connects each row's handler name, and the form's show handler, to the
  // event resolve returns for it; a name resolve does not know is a programming
  // error and throws std::logic_error.
  void BindEvents(const std::function<TNotifyEvent(std::string_view)>& resolve);

  TNotifyEvent OnShow;
  // Back ends call this once, before the window becomes visible.
  void DoShow();
  // Back ends report whether the window is on the screen.
  void SetShowing(bool showing);
  bool FormShowing() const { return m_showing; }

  void SetObserver(FormObserver* observer) { m_observer = observer; }
  FormObserver* Observer() const { return m_observer; }

 private:
  TControl& Required(std::string_view name) const;
  std::unique_ptr<TControl> Create(const ControlLayout& row);

  const FormLayout& m_formLayout;
  std::vector<std::unique_ptr<TControl>> m_components;
  FormObserver* m_observer = nullptr;
  bool m_showing = false;
};

}  // namespace orvane::ui
