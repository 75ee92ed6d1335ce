/*
 * Turns layout colours into screen colours and answers a static control's colour request with a
 * brush looked up by its resolved colour.
 */
#include "patchwizard/ui/win32/form_colours.h"

namespace orvane::ui::win32 {

COLORREF ScreenColour(TColour colour) {
  return IsSystemColour(colour) ? GetSysColor(SystemColourIndex(colour)) : static_cast<COLORREF>(colour);
}

FormColours::~FormColours() {
  for (auto& [colour, brush] : m_brushes) DeleteObject(brush);
}

LRESULT FormColours::ColourStatic(HDC dc, const TControl* control) {
  const TColour background =
      control != nullptr && control->Kind() == ControlKind::Label ? control->Colour() : m_form.Colour();
  SetTextColor(dc, ScreenColour(m_form.FormLayoutData().fontColour));
  SetBkColor(dc, ScreenColour(background));
  SetBkMode(dc, OPAQUE);
  return reinterpret_cast<LRESULT>(Brush(ScreenColour(background)));
}

HBRUSH FormColours::Brush(COLORREF colour) {
  // Keyed by the resolved colour, so a changed system colour gets a new brush while the old one
  // stays valid until the destructor.
  auto found = m_brushes.find(colour);
  if (found == m_brushes.end()) found = m_brushes.emplace(colour, CreateSolidBrush(colour)).first;
  return found->second;
}

}  // namespace orvane::ui::win32
