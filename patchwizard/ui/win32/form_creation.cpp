/*
 * Turns a form and its controls into windows and gives them font, text, size and stacking. The
 * frame is made first, since a child needs its parent's window. For a control, ChildWindowOf plans
 * class, styles and place, CreateChildWindow makes the window from that plan, and SetUpChildWindow
 * then applies what only an existing window can take. OrderForTabbing comes last, once the
 * children's windows are in the ControlWindows map. The functions share no state, and the caller
 * owns the windows and the font.
 */
#include "patchwizard/ui/win32/form_creation.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "patchwizard/ui/win32/wide.h"

namespace orvane::ui::win32 {

const std::u16string& TextOf(const TControl& control) {
  switch (control.Kind()) {
    case ControlKind::Edit:
      return static_cast<const TEdit&>(control).Text();
    case ControlKind::Label:
      return static_cast<const TLabel&>(control).Caption();
    case ControlKind::Button:
      return static_cast<const TButton&>(control).Caption();
    case ControlKind::GroupBox:
      return static_cast<const TGroupBox&>(control).Caption();
    case ControlKind::TabSheet:
      return static_cast<const TTabSheet&>(control).Caption();
    case ControlKind::Form:
      return static_cast<const TForm&>(control).Caption();
    default:
      break;
  }
  // Static, because the function returns a reference that must outlive the call.
  static const std::u16string kNone;
  return kNone;
}

HFONT CreateFormFont(const FormLayout& layout) {
  // A negative height asks for the characters' height without internal leading: a fontHeight of 13
  // is passed as -13. The caller deletes the font.
  return CreateFontW(-layout.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     ToWide(layout.fontName).c_str());
}

HWND CreateFormFrame(const TForm& form, HWND owner, HINSTANCE instance, void* creationData) {
  const FormLayout& layout = form.FormLayoutData();
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (layout.minimizeBox) style |= WS_MINIMIZEBOX;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  // The layout gives the client size, so the frame is added around it. With 8-pixel borders and a
  // 31-pixel top, 400 by 300 becomes {-8, -31, 408, 308}, and the differences give a window of 416
  // by 339.
  RECT frame = {0, 0, layout.clientWidth, layout.clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return CreateWindowExW(exStyle, kFormClass, ToWide(form.Caption()).c_str(), style, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner,
                         nullptr, instance, creationData);
}

namespace {

// Pages fill the tab control's display area and are shown one at a time.
void PlacePage(const TControl& page, HWND pageControl, ChildWindowPlan& plan) {
  RECT area;
  GetClientRect(pageControl, &area);
  SendMessageW(pageControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  plan.left = area.left;
  plan.top = area.top;
  plan.width = area.right - area.left;
  plan.height = area.bottom - area.top;
  // Assigned rather than added, which drops the WS_VISIBLE that ChildWindowOf set; only the active
  // page gets it back below.
  plan.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  plan.exStyle |= WS_EX_CONTROLPARENT;
  const auto& pages = static_cast<const TPageControl&>(*page.Parent());
  if (pages.ActivePage() == &page) plan.style |= WS_VISIBLE;
}

}  // namespace

ChildWindowPlan ChildWindowOf(const TControl& control, HWND parent) {
  ChildWindowPlan plan;
  // Siblings never paint over each other: a label may reach under the edit beside it.
  plan.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  plan.left = control.Left();
  plan.top = control.Top();
  plan.width = control.Width();
  plan.height = control.Height();
  switch (control.Kind()) {
    case ControlKind::Label:
      plan.windowClass = L"STATIC";
      plan.style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ControlKind::Edit:
      plan.windowClass = L"EDIT";
      plan.style |= WS_TABSTOP | ES_AUTOHSCROLL;
      plan.exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::GroupBox:
      plan.windowClass = L"BUTTON";
      plan.style |= BS_GROUPBOX | WS_CLIPCHILDREN;
      plan.exStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::PageControl:
      plan.windowClass = WC_TABCONTROLW;
      plan.style |= WS_CLIPCHILDREN;
      plan.exStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::TabSheet:
      PlacePage(control, parent, plan);
      break;
    case ControlKind::Button:
      plan.windowClass = L"BUTTON";
      plan.style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case ControlKind::ProgressBar:
      plan.windowClass = PROGRESS_CLASSW;
      break;
    case ControlKind::Form:
      break;
  }
  if (!control.Enabled()) plan.style |= WS_DISABLED;
  return plan;
}

HWND CreateChildWindow(const TControl& control, HWND parent, HFONT font, HINSTANCE instance,
                       void* creationData) {
  const ChildWindowPlan plan = ChildWindowOf(control, parent);
  HWND hwnd = CreateWindowExW(plan.exStyle, plan.windowClass, ToWide(TextOf(control)).c_str(), plan.style,
                              plan.left, plan.top, plan.width, plan.height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.Id())), instance,
                              creationData);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

void SetUpChildWindow(const TControl& control, HWND hwnd, HFONT font) {
  switch (control.Kind()) {
    case ControlKind::Label:
      SizeLabel(control, hwnd, font);
      break;
    case ControlKind::ProgressBar: {
      const auto& bar = static_cast<const TProgressBar&>(control);
      // Range before position: a new bar runs from 0 to 100, so a position of 250 in a range of 0
      // to 500 would be cut to 100 if sent first.
      SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min()), bar.Max());
      SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(bar.Position()), 0);
      break;
    }
    default:
      break;
  }
}

void SizeLabel(const TControl& label, HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  // A fresh DC holds the system font, so measuring without this would size the label for the wrong
  // one.
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  RECT extent = {0, 0, 0, 0};
  const std::wstring text = ToWide(TextOf(label));
  // DT_NOPREFIX matches the label's SS_NOPREFIX, so an ampersand counts as a drawn character.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  // The height comes from the font, so an empty caption still leaves a label one line high.
  SetWindowPos(hwnd, nullptr, 0, 0, extent.right, metrics.tmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OrderForTabbing(const TControl& parent, const ControlWindows& windows) {
  std::vector<TControl*> children = parent.Controls();
  // Tab orders -1, 2, 0, -1 for A, B, C, D sort to C, B, A, D: two negative ones compare equal,
  // and the stable sort keeps them in their given order.
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    const bool aTabs = a->TabOrder() >= 0;
    const bool bTabs = b->TabOrder() >= 0;
    if (aTabs != bTabs) return aTabs;
    return aTabs && a->TabOrder() < b->TabOrder();
  });
  for (const TControl* child : children) {
    // Each window goes beneath the ones before it, so the first in the sorted list ends up on top.
    SetWindowPos(windows.WindowOf(*child), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

}  // namespace orvane::ui::win32
