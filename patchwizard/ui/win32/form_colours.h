#pragma once
// The colours of a form's static controls: a label in its own colour,
// anything else (a group box's caption, a page's background) in the
// form's, the text in the form's font colour. Brushes are made once per
// colour and live as long as the form's window.

#include <windows.h>

#include <unordered_map>

#include "patchwizard/ui/controls.h"

namespace orvane::ui::win32 {

// The screen colour of a layout colour, system colours as the system has them now.
COLORREF ScreenColour(TColour colour);

class FormColours {
 public:
  explicit FormColours(const TForm& form) : m_form(form) {}
  ~FormColours();
  FormColours(const FormColours&) = delete;
  FormColours& operator=(const FormColours&) = delete;

  // Answers WM_CTLCOLORSTATIC for `control` (null for a window that is no
  // control's): sets the colours of `dc` and returns the background brush.
  LRESULT ColourStatic(HDC dc, const TControl* control);

 private:
  HBRUSH Brush(COLORREF colour);

  const TForm& m_form;
  std::unordered_map<COLORREF, HBRUSH> m_brushes;
};

}  // namespace orvane::ui::win32
