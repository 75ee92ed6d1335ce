#include "mapcontrol/platform/posix/wine_registry.h"
#include "mapcontrol/platform/registry.h"

namespace orvane::platform {

// Clients run under Wine on POSIX systems: the machine registry is the Wine
// prefix's.
MachineRegistry& SystemRegistry() {
  static WineRegistry registry;
  return registry;
}

}  // namespace orvane::platform
