// What the control saves with its host's document, and how loaded values
// are brought within the limits its setters keep.

#include "mapcontrol/framework/prop_exchange.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/orvane_ids.h"

namespace orvane {

void COrvaneCtrl::DoPropExchange(CPropExchange& px) {
  // Older versions convert; the loaded version changes nothing.
  std::uint32_t version = MakeVersion(kVersionMajor, kVersionMinor);
  px.ExchangeVersion(&version, MakeVersion(kVersionMajor, kVersionMinor), true);
  COleControl::DoPropExchange(px);

  bool drawStatics = m_view.DrawStatics();
  std::int16_t xCenter = m_view.XCenter();
  std::int16_t yCenter = m_view.YCenter();
  std::int16_t zoomLevel = m_view.ZoomLevel();
  std::int16_t mapFile = m_view.MapFile();
  px.ExchangeBool(u"DrawStatics", &drawStatics, false);
  // The centre's defaults are the middle of the map in force now, before
  // the map number is exchanged.
  px.ExchangeShort(u"xCenter", &xCenter, static_cast<std::int16_t>(m_view.MapWidth() / 2));
  px.ExchangeShort(u"yCenter", &yCenter, static_cast<std::int16_t>(m_view.MapHeight() / 2));
  px.ExchangeShort(u"ZoomLevel", &zoomLevel, 0);
  px.ExchangeShort(u"MapFile", &mapFile, 0);

  if (px.IsLoading()) {
    m_view.LoadProperties(drawStatics, xCenter, yCenter, zoomLevel, mapFile);
    // A control loaded again after it painted must not show its old frame.
    m_frameValid = false;
  }
}

void COrvaneCtrl::OnResetState() { COleControl::OnResetState(); }

std::uint32_t COrvaneCtrl::GetControlFlags() const {
  // Mouse moves and cursor requests reach the control while it is inactive.
  return COleControl::GetControlFlags() | kPointerInactive;
}

std::span<const Guid> COrvaneCtrl::GetPropPageIDs() const {
  static constexpr Guid kPages[] = {kClsidOrvanePropPage};
  return kPages;
}

}  // namespace orvane
