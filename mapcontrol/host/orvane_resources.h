#pragma once
// The module's user-visible resources as data: the string table and the
// layout of the property page's dialog. The resource script of the
// Windows build states the same facts, and a test holds the two together.

#include <span>

#include "mapcontrol/framework/dialog_template.h"
#include "mapcontrol/host/orvane_resource_ids.h"

namespace orvane {

struct StringResource {
  int id;
  const char16_t* text;
};

inline constexpr StringResource kStringTable[] = {
    {IDS_ORVANE, u"Orvane Control"},
    {IDS_ORVANE_PPG, u"Orvane Property Page"},
    {IDS_ORVANE_PPG_CAPTION, u"General"},
};

// The text of string `id`, or null.
constexpr const char16_t* FindString(int id) {
  for (const StringResource& s : kStringTable) {
    if (s.id == id) return s.text;
  }
  return nullptr;
}

inline constexpr std::uint32_t kEditStyles = kWsBorder | kWsTabStop | kEsAutoHScroll;
inline constexpr std::uint32_t kLabelStyles = kSsLeft | kWsGroup;

// Dialog 200, in creation and tab order.
inline constexpr DialogItemTemplate kPropPageItems[] = {
    {IDC_DRAWSTATICS, DialogItemKind::CheckBox, u"&Draw Static Objects", 7, 12, 79, 10,
     kBsAutoCheckBox | kWsTabStop},
    {kNoControlId, DialogItemKind::StaticText, u"Initial Map Center", 7, 27, 56, 8, kLabelStyles},
    {kNoControlId, DialogItemKind::StaticText, u"X", 69, 27, 8, 8, kLabelStyles},
    {kNoControlId, DialogItemKind::StaticText, u"Y", 117, 27, 8, 8, kLabelStyles},
    {IDC_XCENTER, DialogItemKind::Edit, u"", 77, 25, 35, 12, kEditStyles},
    {IDC_YCENTER, DialogItemKind::Edit, u"", 125, 25, 35, 12, kEditStyles},
    {kNoControlId, DialogItemKind::StaticText, u"Initial Zoom Level", 7, 41, 56, 8, kLabelStyles},
    {IDC_ZOOMLEVEL, DialogItemKind::Edit, u"", 77, 39, 35, 12, kEditStyles},
    {kNoControlId, DialogItemKind::StaticText, u"Mapfile", 40, 55, 24, 8, kLabelStyles},
    {IDC_MAPFILE, DialogItemKind::Edit, u"", 77, 53, 35, 12, kEditStyles | kEsNumber},
};

// A child dialog without a title, 250 x 110 dialog units.
inline constexpr DialogTemplate kPropPageDialog = {
    IDD_PROPPAGE_ORVANE, kWsChild | kDsSetFont, 250, 110, u"MS Sans Serif", 8, kPropPageItems,
};

}  // namespace orvane
