/*
 * Defines the tests of the registry contract and runs them on the fake registry. Each test fills a
 * registry through its backend, opens keys through the platform interface with FullKey, and reads
 * them back, mostly through Query, which also watches for writes outside the buffer. The tests
 * name no particular registry, so they hold for each one that the suite is instantiated with. A
 * separate test checks that the default environment hands out the system's registry.
 */
#include "mapcontrol/platform/registry.h"

#include <gtest/gtest.h>

#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/registry_contract.h"
#include "mapcontrol/platform/testing/fake_registry.h"

namespace orvane::platform {
namespace {

using testing::RegistryBackend;
using testing::RegistryBackendMaker;
using testing::RegistryContractTest;

// Larger than the capacities used here, so a size still equal to it after a call shows that the
// call left it alone.
constexpr std::uint32_t kUntouchedSize = 0xDEADBEEF;
constexpr std::uint8_t kFill = 0xCC;

// Reads `name` of `key` with a buffer of `capacity` bytes.
struct Read {
  bool ok;
  std::uint32_t size;
  std::vector<std::uint8_t> data;  // the first `size` bytes on success
};

// Allocates 16 bytes more than QueryValue is told of; they must keep kFill. The data is copied out
// only for a size within the capacity, so a wrong size cannot run past the buffer.
Read Query(RegistryKey& key, const std::u16string& name, std::uint32_t capacity) {
  std::vector<std::uint8_t> buffer(capacity + 16, kFill);
  std::uint32_t size = kUntouchedSize;
  const bool ok = key.QueryValue(name, buffer.data(), capacity, &size);
  Read read{ok, size, {}};
  if (ok && size <= capacity) read.data.assign(buffer.begin(), buffer.begin() + size);
  // Nothing is ever written past the capacity given.
  for (std::size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kFill) << i;
  return read;
}

// Spelled out low byte first with the two-byte terminator, so that the expectation does not depend
// on the host's byte order: x gives 78 00 00 00.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST_P(RegistryContractTest, ReadsStringValuesWithTheirTerminator) {
  backend().SetString(u"Client\\1.0", u"ExePath", u"C:\\Games\\Client\\client.exe");
  auto key = backend().registry().OpenKey(backend().FullKey(u"Client\\1.0"));
  ASSERT_NE(key, nullptr);
  const auto read = Query(*key, u"ExePath", 512);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.data, Utf16Bytes(u"C:\\Games\\Client\\client.exe"));
}

TEST_P(RegistryContractTest, BufferMustHoldAllTheData) {
  const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  backend().SetBinary(u"Client", u"Data", data);
  backend().SetBinary(u"Client", u"Nothing", {});
  auto key = backend().registry().OpenKey(backend().FullKey(u"Client"));
  ASSERT_NE(key, nullptr);
  // Data has ten bytes, so the limit lies between capacities 9 and 10; Nothing shows that empty
  // data fits a capacity of zero.
  const struct {
    const char16_t* name;
    std::uint32_t capacity;
    bool ok;
  } cases[] = {
      {u"Data", 64, true},
      {u"Data", 10, true},  // exactly full
      {u"Data", 9, false},  // one byte short
      {u"Data", 0, false},
      {u"Nothing", 0, true},
      {u"Nothing", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity);
    const auto read = Query(*key, c.name, c.capacity);
    ASSERT_EQ(read.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(read.data, std::u16string(c.name) == u"Data" ? data : std::vector<std::uint8_t>{});
    } else {
      EXPECT_EQ(read.size, kUntouchedSize);
    }
  }
}

// Query hands over a real pointer even for capacity 0, so the null buffer is tried directly.
TEST_P(RegistryContractTest, NoBufferSucceedsOnlyForEmptyData) {
  backend().SetBinary(u"Client", u"Data", {1, 2});
  backend().SetBinary(u"Client", u"Nothing", {});
  auto key = backend().registry().OpenKey(backend().FullKey(u"Client"));
  ASSERT_NE(key, nullptr);
  std::uint32_t size = kUntouchedSize;
  EXPECT_FALSE(key->QueryValue(u"Data", nullptr, 0, &size));
  EXPECT_EQ(size, kUntouchedSize);
  EXPECT_TRUE(key->QueryValue(u"Nothing", nullptr, 0, &size));
  EXPECT_EQ(size, 0u);
}

// AddKey makes a key without values, which must still open. The name with a NUL is built with its
// length, 7 + 1 + 3 = 11, because the constructor without one would stop at the NUL.
TEST_P(RegistryContractTest, MissingValuesFail) {
  backend().SetString(u"Client", u"ExePath", u"x");
  backend().AddKey(u"Empty");
  for (const auto* keyName : {u"Client", u"Empty"}) {
    auto key = backend().registry().OpenKey(backend().FullKey(keyName));
    ASSERT_NE(key, nullptr);
    // A NUL inside the name would shorten it to the existing "ExePath".
    for (const auto& name : {std::u16string(u"InstallDir"), std::u16string(u"ExePat"),
                             std::u16string(u"ExePath\0Dir", 11)}) {
      SCOPED_TRACE(::testing::Message() << "value of length " << name.size());
      const auto read = Query(*key, name, 64);
      EXPECT_FALSE(read.ok);
      EXPECT_EQ(read.size, kUntouchedSize);
    }
  }
}

// The last name is the 10 characters of Client\1.0, then a NUL, a backslash and x, 13 in all; cut
// at the NUL it would name a key that exists. Deeper lies below an existing key, which does not
// make it exist.
TEST_P(RegistryContractTest, MissingKeysDoNotOpen) {
  backend().SetString(u"Client\\1.0", u"ExePath", u"x");
  for (const auto& name : {std::u16string(u"Absent"), std::u16string(u"Client\\2.0"),
                           std::u16string(u"Client\\1.0\\Deeper"),
                           std::u16string(u"Client\\1.0\0\\x", 13)}) {
    SCOPED_TRACE(::testing::Message() << "key of length " << name.size());
    EXPECT_EQ(backend().registry().OpenKey(backend().FullKey(name)), nullptr);
  }
}

TEST_P(RegistryContractTest, NamesIgnoreCase) {
  backend().SetString(u"Client\\1.0", u"ExePath", u"C:\\a.exe");
  auto key = backend().registry().OpenKey(backend().FullKey(u"CLIENT\\1.0"));
  ASSERT_NE(key, nullptr);
  const auto read = Query(*key, u"exepath", 64);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.data, Utf16Bytes(u"C:\\a.exe"));
}

// No value is set in Client itself; it exists because Client\1.0 lies below it.
TEST_P(RegistryContractTest, ParentsOfAKeyOpen) {
  backend().SetString(u"Client\\1.0", u"ExePath", u"x");
  EXPECT_NE(backend().registry().OpenKey(backend().FullKey(u"Client")), nullptr);
  EXPECT_NE(backend().registry().OpenKey(backend().FullKey(u"Client\\1.0")), nullptr);
}

// Both keys are open before either is read, and the later one is read first, so a registry that
// kept the open key's data in one shared place would mix them up.
TEST_P(RegistryContractTest, KeysOpenSideBySide) {
  backend().SetString(u"A", u"V", u"a");
  backend().SetString(u"B", u"V", u"bb");
  auto a = backend().registry().OpenKey(backend().FullKey(u"A"));
  auto b = backend().registry().OpenKey(backend().FullKey(u"B"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Query(*b, u"V", 64).data, Utf16Bytes(u"bb"));
  EXPECT_EQ(Query(*a, u"V", 64).data, Utf16Bytes(u"a"));
}

// The fake, with its keys under the same kind of root as the real one's.
class FakeBackend : public RegistryBackend {
 public:
  MachineRegistry& registry() override { return m_registry; }
  std::u16string FullKey(const std::u16string& relative) override {
    return u"SOFTWARE\\OrvaneTest\\" + relative;
  }
  void AddKey(const std::u16string& relative) override { m_registry.AddKey(FullKey(relative)); }
  void SetBinary(const std::u16string& relative, const std::u16string& name,
                 const std::vector<std::uint8_t>& data) override {
    m_registry.SetValue(FullKey(relative), name, data);
  }
  void SetString(const std::u16string& relative, const std::u16string& name,
                 const std::u16string& text) override {
    m_registry.SetString(FullKey(relative), name, text);
  }

 private:
  testing::FakeRegistry m_registry;
};

// Another registry joins by instantiating the suite with a maker of its own. The maker's name
// becomes part of the test names, so it has to suit googletest.
INSTANTIATE_TEST_SUITE_P(Fake, RegistryContractTest,
                         ::testing::Values(RegistryBackendMaker{
                             "Fake", [] { return std::make_unique<FakeBackend>(); }}),
                         testing::RegistryBackendName);

// Hosts get the machine's own services; only a test puts others in place,
// by handing its environment to the control.
TEST(DefaultEnvironmentTest, IsTheMachines) {
  Environment& environment = DefaultEnvironment();
  // Addresses are compared, so a second environment that merely behaves alike would fail.
  EXPECT_EQ(&environment, &DefaultEnvironment());
  EXPECT_EQ(&environment.Registry(), &SystemRegistry());
  EXPECT_EQ(&environment.Files(), &DefaultEnvironment().Files());
}

}  // namespace
}  // namespace orvane::platform
