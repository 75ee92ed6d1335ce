#pragma once
// A dialog layout as data: the controls of a property page's dialog with
// their ids, kinds, texts, positions in dialog units and styles. The
// Windows build turns it into its dialog resource; the headless dialog
// takes its ids from it, so a page and its layout cannot drift apart.

#include <cstdint>
#include <span>

namespace orvane {

// Window and control styles, with their Windows values.
inline constexpr std::uint32_t kWsChild = 0x40000000;
inline constexpr std::uint32_t kWsVisible = 0x10000000;
inline constexpr std::uint32_t kWsBorder = 0x00800000;
inline constexpr std::uint32_t kWsGroup = 0x00020000;
inline constexpr std::uint32_t kWsTabStop = 0x00010000;
inline constexpr std::uint32_t kDsSetFont = 0x00000040;
inline constexpr std::uint32_t kBsAutoCheckBox = 0x00000003;
inline constexpr std::uint32_t kSsLeft = 0x00000000;
inline constexpr std::uint32_t kEsAutoHScroll = 0x00000080;
inline constexpr std::uint32_t kEsNumber = 0x00002000;

// The id of a control that no code addresses (all bits set).
inline constexpr int kNoControlId = -1;

enum class DialogItemKind : std::uint8_t {
  CheckBox,    // an automatic check box (button class)
  StaticText,  // left-aligned static text
  Edit,        // an edit field
};

struct DialogItemTemplate {
  int id;  // kNoControlId for texts no code addresses
  DialogItemKind kind;
  const char16_t* text;
  std::int16_t x, y, cx, cy;  // dialog units
  // Styles besides child and visible, including the kind's own style
  // (BS_AUTOCHECKBOX, SS_LEFT).
  std::uint32_t styles;
};

struct DialogTemplate {
  int id;
  std::uint32_t styles;  // of the dialog itself
  std::int16_t cx, cy;   // dialog units
  const char16_t* fontName;
  std::int16_t pointSize;
  std::span<const DialogItemTemplate> items;  // in creation and tab order
};

}  // namespace orvane
