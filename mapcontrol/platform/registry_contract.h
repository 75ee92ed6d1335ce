#pragma once
// The contract every MachineRegistry keeps, as a parameterised test: each
// registry is filled through a backend of its own and then read back through
// the platform interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform::testing {

// A registry under test, and the means to put keys and values into it.
class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;
  virtual MachineRegistry& registry() = 0;
  // Keys below are relative to a root of the test's own, which the
  // backend removes again; FullKey() is the path to open.
  virtual std::u16string FullKey(const std::u16string& relative) = 0;
  virtual void AddKey(const std::u16string& relative) = 0;
  // A value of binary type with `data` as it stands.
  virtual void SetBinary(const std::u16string& relative, const std::u16string& name,
                         const std::vector<std::uint8_t>& data) = 0;
  // A string value, stored with its terminating NUL.
  virtual void SetString(const std::u16string& relative, const std::u16string& name,
                         const std::u16string& text) = 0;
};

struct RegistryBackendMaker {
  std::string name;
  std::function<std::unique_ptr<RegistryBackend>()> make;
};

inline void PrintTo(const RegistryBackendMaker& maker, std::ostream* out) { *out << maker.name; }

class RegistryContractTest : public ::testing::TestWithParam<RegistryBackendMaker> {
 protected:
  void SetUp() override { m_backend = GetParam().make(); }
  void TearDown() override { m_backend.reset(); }
  RegistryBackend& backend() { return *m_backend; }

 private:
  std::unique_ptr<RegistryBackend> m_backend;
};

inline std::string RegistryBackendName(
    const ::testing::TestParamInfo<RegistryBackendMaker>& info) {
  return info.param.name;
}

}  // namespace orvane::platform::testing
