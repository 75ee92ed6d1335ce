#pragma once
// COrvanePropPage: the "General" page, which edits the control's five
// saved properties at design time.

#include <cstdint>

#include "mapcontrol/framework/prop_page.h"

namespace orvane {

class COrvanePropPage : public COlePropertyPage {
 public:
  COrvanePropPage();

  const Guid& GetClassID() const override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // One held value per field, all zero until the page first opens.
  std::int32_t m_drawStatics = 0;  // check mark of 201, a 32-bit boolean
  std::int16_t m_xCenter = 0;      // 202
  std::int16_t m_yCenter = 0;      // 203
  std::int16_t m_zoomLevel = 0;    // 204
  std::int32_t m_mapFile = 0;      // 205
};

}  // namespace orvane
