#include "patchwizard/ui/win32/form_focus.h"

namespace orvane::ui::win32 {

void FormFocus::FocusFirst() {
  if (HWND first = GetNextDlgTabItem(m_form, nullptr, FALSE)) SetFocus(first);
}

bool FormFocus::HandleKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || m_form == nullptr) return false;
  if (message.hwnd != m_form && !IsChild(m_form, message.hwnd)) return false;
  HWND focus = GetFocus();
  switch (message.wParam) {
    case VK_TAB: {
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      const bool backwards = GetKeyState(VK_SHIFT) < 0;
      HWND from = focus != nullptr && IsChild(m_form, focus) ? focus : nullptr;
      if (HWND next = GetNextDlgTabItem(m_form, from, backwards ? TRUE : FALSE)) MoveFocus(next);
      return true;
    }
    case VK_RETURN: {
      TControl* control = m_windows.ControlOf(focus);
      if (control != nullptr && control->Kind() == ControlKind::Button && control->Enabled() &&
          IsWindowEnabled(focus)) {
        static_cast<TButton&>(*control).Click();
      }
      return true;
    }
    default:
      return false;
  }
}

// Gives the focus to a control as the dialog manager does: an edit field's
// whole text is selected, so that typing replaces it.
void FormFocus::MoveFocus(HWND hwnd) {
  if (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
  }
  SetFocus(hwnd);
}

// The next control in tab order after `hwnd`, which is about to be
// disabled or hidden; the form itself when no other control can take the
// focus, so that the keyboard still reaches the window.
HWND FormFocus::NextFocus(HWND hwnd) const {
  HWND next = GetNextDlgTabItem(m_form, hwnd, FALSE);
  return next != nullptr && next != hwnd && !IsChild(hwnd, next) ? next : m_form;
}

void FormFocus::PassFocusOn(HWND hwnd) {
  HWND focus = GetFocus();
  if (focus != nullptr && (focus == hwnd || IsChild(hwnd, focus))) {
    HWND next = NextFocus(hwnd);
    if (next == m_form) {
      SetFocus(m_form);
    } else {
      MoveFocus(next);
    }
  }
  // The window is not active: the focus it will get back moves on instead.
  if (m_lastFocus != nullptr && (m_lastFocus == hwnd || IsChild(hwnd, m_lastFocus))) {
    m_lastFocus = NextFocus(hwnd);
  }
}

void FormFocus::AfterPageChange(HWND focus) {
  if (focus == nullptr || !IsWindowVisible(focus)) {
    if (HWND next = GetNextDlgTabItem(m_form, nullptr, FALSE)) MoveFocus(next);
  }
}

// Keep the focus where the user left it, as a dialog does. A window
// activated while minimised gives no control the focus: typing would go to
// a control nobody sees. It gets it back when it is restored.
void FormFocus::Activated(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    SaveFocus();
  } else if (HIWORD(wParam) == 0 && !IsIconic(m_form)) {
    RestoreFocus();
  }
}

// The focus a minimised form had comes back when it is restored.
void FormFocus::Resized(WPARAM wParam) {
  if (wParam == SIZE_MINIMIZED) {
    m_minimized = true;
  } else if (m_minimized) {
    m_minimized = false;
    if (GetActiveWindow() == m_form) RestoreFocus();
  }
}

void FormFocus::SaveFocus() {
  HWND focus = GetFocus();
  if (focus != nullptr && (focus == m_form || IsChild(m_form, focus))) m_lastFocus = focus;
}

// Back to the control that had the focus, or the first one that can take
// it when that one is gone, hidden or disabled since.
void FormFocus::RestoreFocus() {
  HWND focus = m_lastFocus;
  const bool usable = focus != nullptr && IsWindow(focus) &&
                      (focus == m_form || (IsWindowVisible(focus) && IsWindowEnabled(focus)));
  if (!usable) focus = GetNextDlgTabItem(m_form, nullptr, FALSE);
  if (focus == nullptr) focus = m_form;
  SetFocus(focus);
}

void ButtonFocusChanged(HWND button, bool focused) {
  SendMessageW(button, BM_SETSTYLE, focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

}  // namespace orvane::ui::win32
