#pragma once
// The description of a form and its controls, one row per control, from which
// every back end builds the same window.

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::ui {

// Colours in the Windows COLORREF layout (red in bits 0 to 7, green in 8 to 15,
// blue in 16 to 23); with the top bit set, the low byte names a system colour.
using TColour = std::uint32_t;
inline constexpr TColour kSystemColourFlag = 0x80000000u;
inline constexpr TColour clWindowText = kSystemColourFlag | 8;
inline constexpr TColour clBtnFace = kSystemColourFlag | 15;
inline constexpr TColour clGreen = 0x00008000u;
inline constexpr TColour clRed = 0x000000FFu;

constexpr bool IsSystemColour(TColour colour) { return (colour & kSystemColourFlag) != 0; }
constexpr int SystemColourIndex(TColour colour) { return static_cast<int>(colour & 0xFF); }

enum class ControlKind {
  Form,
  Label,        // sizes itself to its text, opaque, in its own colour
  Edit,         // single-line text field; event: change
  GroupBox,     // framed caption around other controls
  PageControl,  // pages whose tabs are hidden; event: page changed by the user
  TabSheet,     // one page of a page control, in the order of the rows
  Button,       // push button; event: click
  ProgressBar,  // range 0 to 100
};

struct ControlLayout {
  ControlKind kind;
  std::string_view name;
  std::string_view parent;  // the form when empty
  int left;                 // pixels at 96 dpi, within the parent's client area
  int top;
  int width;                // 0 with 0 height: a label that sizes itself
  int height;
  std::u16string_view text;  // caption, or the initial text of an edit field
  int tabOrder;              // -1 for controls that take no focus
  std::string_view handler;  // the form's method bound to the control's event; empty for none
};

struct FormLayout {
  std::string_view name;
  std::u16string_view caption;
  int clientWidth;
  int clientHeight;
  std::u16string_view fontName;
  int fontHeight;  // character height in pixels at 96 dpi
  TColour fontColour;
  TColour colour;
  bool minimizeBox;  // the border is always single and fixed; there is never a maximize box
  std::string_view activePage;   // the page active when the form is loaded
  std::string_view showHandler;  // runs when the form is first shown, before it is visible
  std::span<const ControlLayout> controls;
};

}  // namespace orvane::ui
