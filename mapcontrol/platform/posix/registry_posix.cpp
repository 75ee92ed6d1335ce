#include "mapcontrol/platform/registry.h"

namespace orvane::platform {
namespace {

// POSIX systems have no machine registry: no key ever opens.
class NoRegistry : public MachineRegistry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(const std::u16string&) override { return nullptr; }
};

}  // namespace

MachineRegistry& SystemRegistry() {
  static NoRegistry registry;
  return registry;
}

}  // namespace orvane::platform
