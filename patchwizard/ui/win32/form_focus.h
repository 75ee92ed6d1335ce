#pragma once
// The keyboard of a form: the keys it answers before the dialog manager
// sees them, where the focus goes when a control is disabled or a page
// changes, and the focus a form keeps while it is inactive or minimised.

#include <windows.h>

#include "patchwizard/ui/controls.h"
#include "patchwizard/ui/win32/control_windows.h"

namespace orvane::ui::win32 {

class FormFocus {
 public:
  explicit FormFocus(const ControlWindows& windows) : m_windows(windows) {}

  // The form's window, null once it is gone.
  void SetForm(HWND form) { m_form = form; }

  // Gives the first control that takes the focus the focus.
  void FocusFirst();

  // Tab and Shift+Tab move through the controls, Enter presses the focused
  // button and does nothing anywhere else, since no button of a form is its
  // default button. True when the key was handled.
  bool HandleKey(const MSG& message);

  // `hwnd` is about to be disabled: a focus in it moves on to the next
  // control first, as in a dialog, rather than to nothing.
  void PassFocusOn(HWND hwnd);

  // A page control showed another page: a focus in a page that went away
  // moves on to the next control. `focus` is where it was before.
  void AfterPageChange(HWND focus);

  // The form was activated or deactivated (WM_ACTIVATE's wParam).
  void Activated(WPARAM wParam);
  // The form is about to be minimised.
  void Minimising() { SaveFocus(); }
  // The form was resized (WM_SIZE's wParam).
  void Resized(WPARAM wParam);

 private:
  void MoveFocus(HWND hwnd);
  HWND NextFocus(HWND hwnd) const;
  void SaveFocus();
  void RestoreFocus();

  const ControlWindows& m_windows;
  HWND m_form = nullptr;
  HWND m_lastFocus = nullptr;
  bool m_minimized = false;
};

// A push button shows the default-button frame exactly while it has the
// focus, so the frame always marks the button that Enter presses.
void ButtonFocusChanged(HWND button, bool focused);

}  // namespace orvane::ui::win32
