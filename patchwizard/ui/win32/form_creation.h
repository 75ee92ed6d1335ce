#pragma once
// The windows of a form and of its controls: the form's frame and font,
// and for every control the window class, styles and place its child
// window is made with, and what a new child needs before it is shown.

#include <windows.h>

#include <string>

#include "patchwizard/ui/controls.h"
#include "patchwizard/ui/win32/control_windows.h"

namespace orvane::ui::win32 {

// The window classes, registered by the application, of forms and of the
// containers inside them (panels, pages).
inline constexpr wchar_t kFormClass[] = L"OrvaneUiForm";
inline constexpr wchar_t kPanelClass[] = L"OrvaneUiPanel";

// The text a control's window shows: its caption, an edit's text, nothing
// for the others.
const std::u16string& TextOf(const TControl& control);

// The form's font, as its layout names it.
HFONT CreateFormFont(const FormLayout& layout);

// The form's own window, owned by `owner`, its client area the layout's
// size, not yet shown; `creationData` reaches its WM_NCCREATE.
HWND CreateFormFrame(const TForm& form, HWND owner, HINSTANCE instance, void* creationData);

// How a control's child window is made.
struct ChildWindowPlan {
  const wchar_t* windowClass = kPanelClass;
  DWORD style = 0;
  DWORD exStyle = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The class, styles and place of the child window of `control` (not the
// form), in `parent`, the window of the control's parent.
ChildWindowPlan ChildWindowOf(const TControl& control, HWND parent);

// Creates the child window of `control` in `parent`, with the control's id
// and text, in `font`. Null when the system refuses.
HWND CreateChildWindow(const TControl& control, HWND parent, HFONT font, HINSTANCE instance,
                       void* creationData);

// What a new child window takes from its control beyond its creation: a
// label its text's size, a progress bar its range and position.
void SetUpChildWindow(const TControl& control, HWND hwnd, HFONT font);

// A label is as wide and high as its text in `font`.
void SizeLabel(const TControl& label, HWND hwnd, HFONT font);

// Keyboard navigation follows the z-order, so the windows of `parent`'s
// children are stacked by tab order; controls that take no focus keep the
// layout's order behind them.
void OrderForTabbing(const TControl& parent, const ControlWindows& windows);

}  // namespace orvane::ui::win32
