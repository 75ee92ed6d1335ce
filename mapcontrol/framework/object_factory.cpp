/*
 * Registers or unregisters a list of classes in turn; factories that ran before a failure are not
 * rolled back.
 */
#include "mapcontrol/framework/object_factory.h"

namespace orvane {

bool UpdateRegistryAll(std::span<COleObjectFactory* const> factories, Registrar& registrar,
                       bool registering) {
  for (COleObjectFactory* factory : factories) {
    if (!factory->UpdateRegistry(registrar, registering)) return false;
  }
  return true;
}

}  // namespace orvane
