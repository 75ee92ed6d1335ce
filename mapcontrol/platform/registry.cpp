/*
 * Chooses the registry in use: an override if one is set, else the system's. Nested overrides must
 * end in reverse order, since each restores the one it found.
 */
#include "mapcontrol/platform/registry.h"

namespace orvane::platform {
namespace {
MachineRegistry* g_override = nullptr;
}

MachineRegistry& CurrentRegistry() { return g_override ? *g_override : SystemRegistry(); }

ScopedRegistryOverride::ScopedRegistryOverride(MachineRegistry& registry) : m_previous(g_override) {
  g_override = &registry;
}

ScopedRegistryOverride::~ScopedRegistryOverride() { g_override = m_previous; }

}  // namespace orvane::platform
