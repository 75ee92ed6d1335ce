#include "mapcontrol/host/orvane_prop_page.h"

#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_resource_ids.h"

namespace orvane {

COrvanePropPage::COrvanePropPage() : COlePropertyPage(IDD_PROPPAGE_ORVANE, IDS_ORVANE_PPG_CAPTION) {
  SetHelpInfo(u"Names to appear in the control", u"ORVANE.HLP", 0);
}

const Guid& COrvanePropPage::GetClassID() const { return kClsidOrvanePropPage; }

// The page checks the centre against the largest map only, both ends
// allowed; the control's setters refuse a centre outside the map it shows.
void COrvanePropPage::DoDataExchange(CDataExchange& dx) {
  DDP_Check(dx, IDC_DRAWSTATICS, m_drawStatics, u"DrawStatics");
  DDX_Check(dx, IDC_DRAWSTATICS, m_drawStatics);
  DDP_Text(dx, IDC_XCENTER, m_xCenter, u"xCenter");
  DDX_Text(dx, IDC_XCENTER, m_xCenter);
  DDV_MinMaxShort(dx, m_xCenter, 0, 7168);
  DDP_Text(dx, IDC_YCENTER, m_yCenter, u"yCenter");
  DDX_Text(dx, IDC_YCENTER, m_yCenter);
  DDV_MinMaxShort(dx, m_yCenter, 0, 4096);
  DDP_Text(dx, IDC_ZOOMLEVEL, m_zoomLevel, u"ZoomLevel");
  DDX_Text(dx, IDC_ZOOMLEVEL, m_zoomLevel);
  DDP_Text(dx, IDC_MAPFILE, m_mapFile, u"MapFile");
  DDX_Text(dx, IDC_MAPFILE, m_mapFile);
  DDP_PostProcessing(dx);
}

}  // namespace orvane
