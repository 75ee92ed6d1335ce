#pragma once
// Plain versions of the map image and its overlays, written step by step
// from the drawing rules with no shortcut, for tests and benchmarks to
// compare the shipped drawing against. Not part of the control.

#include <cstdint>
#include <span>

#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/overlay_drawing.h"
#include "mapcontrol/view/overlays.h"
#include "mapcontrol/view/view_state.h"

namespace orvane::reference {

void ComposeMapImagePlain(const ViewState& view, const ViewGeometry& geometry,
                          const MapFileBytes& files, const CompositionSources& sources,
                          std::vector<std::uint8_t>& frame);

void DrawOverlaysPlain(std::span<std::uint8_t> frame, const ViewGeometry& geometry,
                       const MapRect& visibleMapRect, const DrawRectList& rects,
                       const DrawObjectList& objects);

}  // namespace orvane::reference
