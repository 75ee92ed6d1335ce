#pragma once
// The child windows of a form's controls, both ways: the window of a
// control, and the control of a window.

#include <windows.h>

#include <unordered_map>

#include "patchwizard/ui/controls.h"

namespace orvane::ui::win32 {

class ControlWindows {
 public:
  void Add(TControl& control, HWND hwnd) {
    m_windows[&control] = hwnd;
    m_controls[hwnd] = &control;
  }
  // Null for a control that has no window.
  HWND WindowOf(const TControl& control) const {
    const auto found = m_windows.find(&control);
    return found == m_windows.end() ? nullptr : found->second;
  }
  // Null for a window that is no control's.
  TControl* ControlOf(HWND hwnd) const {
    const auto found = m_controls.find(hwnd);
    return found == m_controls.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<const TControl*, HWND> m_windows;
  std::unordered_map<HWND, TControl*> m_controls;
};

}  // namespace orvane::ui::win32
