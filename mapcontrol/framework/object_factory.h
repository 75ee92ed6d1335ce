#pragma once
// COleObjectFactory: one per creatable class of a module, with the class's
// identity and its registration hook. The module keeps its factories in a
// list; UpdateRegistryAll walks it.

#include <span>

#include "mapcontrol/framework/registrar.h"
#include "mapcontrol/framework/types.h"

namespace orvane {

class COleObjectFactory {
 public:
  COleObjectFactory(const Guid& clsid, const char16_t* progId, bool multiInstance)
      : m_clsid(clsid), m_progId(progId), m_multiInstance(multiInstance) {}
  virtual ~COleObjectFactory() = default;

  const Guid& clsid() const { return m_clsid; }
  const char16_t* progId() const { return m_progId; }
  bool multiInstance() const { return m_multiInstance; }

  // Registers (true) or unregisters (false) the class; true on success.
  virtual bool UpdateRegistry(Registrar& registrar, bool registering) = 0;

 private:
  Guid m_clsid;
  const char16_t* m_progId;
  bool m_multiInstance;
};

// Calls every factory's UpdateRegistry in list order and stops at the first
// failure, which it returns as false.
bool UpdateRegistryAll(std::span<COleObjectFactory* const> factories, Registrar& registrar,
                       bool registering);

}  // namespace orvane
