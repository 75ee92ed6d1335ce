/*
 * Builds a form's tree of controls from a table of rows and keeps the state of each control. The
 * setters ignore a value that is already set and report a real change to the form's observer, if
 * there is one. Handlers are attached by name in a second step, BindEvents, which has to come
 * before DoShow for the show handler to run.
 */
#include "patchwizard/ui/controls.h"

#include <stdexcept>

namespace orvane::ui {

namespace {

// Identifiers of controls start above the range dialogs reserve for IDOK and friends.
constexpr int kFirstControlId = 1000;

}  // namespace

// The owner must not be null, since Showing and Changed use it untested; a form passes itself.
TControl::TControl(TForm* owner, ControlKind kind, std::string_view name)
    : m_owner(owner), m_kind(kind), m_name(name) {}

void TControl::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  Changed(ControlChange::Enabled);
}

// Walks up the parents to the form, and each tab sheet on the way must be the active page. A label
// in a group box on page 0 is therefore hidden while page 1 is active. The cast relies on the form
// constructor, which refuses a tab sheet on any other parent.
bool TControl::Showing() const {
  if (!m_owner->FormShowing()) return false;
  for (const TControl* control = this; control->m_parent != nullptr; control = control->m_parent) {
    if (control->m_kind == ControlKind::TabSheet) {
      const auto* pages = static_cast<const TPageControl*>(control->m_parent);
      if (pages->ActivePage() != control) return false;
    }
  }
  return true;
}

// The result tells the caller whether the text changed; the observer has been told by then.
bool TControl::SetTextValue(std::u16string text) {
  if (m_text == text) return false;
  m_text = std::move(text);
  Changed(ControlChange::Text);
  return true;
}

void TControl::SetColourValue(TColour colour) {
  if (m_colour == colour) return;
  m_colour = colour;
  Changed(ControlChange::Colour);
}

void TControl::Changed(ControlChange change) {
  if (FormObserver* observer = m_owner->Observer()) observer->ControlChanged(*this, change);
}

// The text is stored before the handler runs, so the handler reads the new one. An equal text runs
// no handler.
void TEdit::SetText(std::u16string text) {
  if (SetTextValue(std::move(text)) && OnChange) OnChange();
}

// Null when the index lies outside the list, as on a page control without pages.
TTabSheet* TPageControl::ActivePage() const {
  if (m_activePage < 0 || m_activePage >= PageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(m_activePage)];
}

// Does not run OnChange, so code that switches pages must do the follow-up work itself. A page of
// another control changes nothing.
void TPageControl::SetActivePage(TTabSheet& page) {
  for (int i = 0; i < PageCount(); ++i) {
    if (m_pages[static_cast<std::size_t>(i)] == &page && i != m_activePage) {
      m_activePage = i;
      Changed(ControlChange::ActivePage);
    }
  }
}

// Stands for the user's choice of a tab and therefore runs OnChange, after the new page is in
// place.
void TPageControl::SelectPageByUser(int index) {
  if (index < 0 || index >= PageCount() || index == m_activePage) return;
  m_activePage = index;
  Changed(ControlChange::ActivePage);
  if (OnChange) OnChange();
}

// Does not look at the enabled state; that is left to the caller.
void TButton::Click() {
  if (OnClick) OnClick();
}

// Limits the value before comparing: in a range of 0 to 100, a second call with 150 finds 100
// already set and reports nothing.
void TProgressBar::SetPosition(int position) {
  position = position < Min() ? Min() : position > Max() ? Max() : position;
  if (position == m_position) return;
  m_position = position;
  Changed(ControlChange::Position);
}

// The form is its own owner and is not among its components, so an empty parent name stands for
// it.
TForm::TForm(const FormLayout& layout)
    : TControl(this, ControlKind::Form, layout.name), m_formLayout(layout) {
  SetTextValue(std::u16string(layout.caption));
  SetColourValue(layout.colour);
  for (const ControlLayout& row : layout.controls) {
    std::unique_ptr<TControl> control = Create(row);
    TControl* parent = row.parent.empty() ? this : FindComponent(row.parent);
    if (parent == nullptr) {
      throw std::logic_error("control " + std::string(row.name) + " names an unknown parent");
    }
    control->m_layout = &row;
    // Counted before the control is added: the first row gets 1000, the fifth 1004.
    control->m_id = kFirstControlId + static_cast<int>(m_components.size());
    control->m_parent = parent;
    control->m_left = row.left;
    control->m_top = row.top;
    control->m_width = row.width;
    control->m_height = row.height;
    control->m_tabOrder = row.tabOrder;
    // Written directly and not through the setters, so filling in the design reports no change and
    // runs no handler.
    control->m_text = std::u16string(row.text);
    control->m_colour = layout.colour;
    parent->m_controls.push_back(control.get());
    if (row.kind == ControlKind::TabSheet) {
      auto* pages = dynamic_cast<TPageControl*>(parent);
      if (pages == nullptr) {
        throw std::logic_error("page " + std::string(row.name) + " is not on a page control");
      }
      pages->m_pages.push_back(static_cast<TTabSheet*>(control.get()));
    }
    m_components.push_back(std::move(control));
  }
  if (!layout.activePage.empty()) {
    auto& page = Component<TTabSheet>(layout.activePage);
    static_cast<TPageControl*>(page.Parent())->SetActivePage(page);
  }
}

std::unique_ptr<TControl> TForm::Create(const ControlLayout& row) {
  switch (row.kind) {
    case ControlKind::Label:
      return std::make_unique<TLabel>(this, row.name);
    case ControlKind::Edit:
      return std::make_unique<TEdit>(this, row.name);
    case ControlKind::GroupBox:
      return std::make_unique<TGroupBox>(this, row.name);
    case ControlKind::PageControl:
      return std::make_unique<TPageControl>(this, row.name);
    case ControlKind::TabSheet:
      return std::make_unique<TTabSheet>(this, row.name);
    case ControlKind::Button:
      return std::make_unique<TButton>(this, row.name);
    case ControlKind::ProgressBar:
      return std::make_unique<TProgressBar>(this, row.name);
    case ControlKind::Form:
      break;
  }
  // Reached for a row of kind Form, since a form cannot be a child here.
  throw std::logic_error("control " + std::string(row.name) + " has no kind a form can hold");
}

// Returns the first match in table order, so a duplicate name would hide the later control. While
// the form is being built, only earlier rows can be found.
TControl* TForm::FindComponent(std::string_view name) const {
  for (const auto& control : m_components) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

TControl& TForm::Required(std::string_view name) const {
  TControl* control = FindComponent(name);
  if (control == nullptr) throw std::logic_error("no control named " + std::string(name));
  return *control;
}

// An unknown handler name, or one on a control without an event, throws here at start-up instead
// of leaving a control that does nothing.
void TForm::BindEvents(const std::function<TNotifyEvent(std::string_view)>& resolve) {
  auto handler = [&](std::string_view name) {
    TNotifyEvent event = resolve(name);
    if (!event) throw std::logic_error("no handler named " + std::string(name));
    return event;
  };
  if (!m_formLayout.showHandler.empty()) OnShow = handler(m_formLayout.showHandler);
  for (const auto& control : m_components) {
    const std::string_view name = control->Layout()->handler;
    if (name.empty()) continue;
    switch (control->Kind()) {
      case ControlKind::Edit:
        static_cast<TEdit&>(*control).OnChange = handler(name);
        break;
      case ControlKind::PageControl:
        static_cast<TPageControl&>(*control).OnChange = handler(name);
        break;
      case ControlKind::Button:
        static_cast<TButton&>(*control).OnClick = handler(name);
        break;
      default:
        throw std::logic_error("control " + control->Name() + " has no event for " +
                               std::string(name));
    }
  }
}

void TForm::DoShow() {
  if (OnShow) OnShow();
}

void TForm::SetShowing(bool showing) { m_showing = showing; }

}  // namespace orvane::ui
