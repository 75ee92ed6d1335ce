/*
 * Keeps registry keys in two maps, one for each root, and answers lookups from them. Writing and
 * reading both fold key paths and value names before they touch a map, so the two sides agree
 * whatever case the caller used. The setters go through CreateKey, which makes the key and its
 * parents, while OpenKey only looks and hands out a copy of the key's values.
 */
#include "mapcontrol/platform/testing/fake_registry.h"

#include <cstring>

#include "base/little_endian.h"

namespace orvane::platform::testing {
namespace {

// Registry names match without regard to ASCII case.
std::u16string Fold(const std::u16string& name) {
  std::u16string folded;
  for (char16_t c : name) folded += (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
  return folded;
}

class FakeKey : public RegistryKey {
 public:
  explicit FakeKey(const std::map<std::u16string, std::vector<std::uint8_t>>& values)
      : m_values(values) {}

  bool QueryValue(const std::u16string& name, void* buffer, std::uint32_t capacity,
                  std::uint32_t* size) override {
    auto it = m_values.find(Fold(name));
    // A value larger than the buffer fails just as a missing one does, and *size is left unwritten
    // in both cases.
    if (it == m_values.end() || it->second.size() > capacity) return false;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!it->second.empty()) std::memcpy(buffer, it->second.data(), it->second.size());
    *size = static_cast<std::uint32_t>(it->second.size());
    return true;
  }

 private:
  std::map<std::u16string, std::vector<std::uint8_t>> m_values;  // a snapshot, as an open key
};

}  // namespace

void FakeRegistry::AddKey(RegistryRoot root, const std::u16string& subKey) { CreateKey(root, subKey); }

void FakeRegistry::SetValue(RegistryRoot root, const std::u16string& subKey, const std::u16string& name,
                            std::vector<std::uint8_t> data) {
  CreateKey(root, subKey)[Fold(name)] = std::move(data);
}

FakeRegistry::Values& FakeRegistry::CreateKey(RegistryRoot root, const std::u16string& subKey) {
  auto& keys = m_keys[root == RegistryRoot::kCurrentUser ? 1 : 0];
  // As in the real registry, creating a key creates every key above it.
  const std::u16string folded = Fold(subKey);
  for (std::size_t at = folded.find(u'\\'); at != std::u16string::npos;
       at = folded.find(u'\\', at + 1)) {
    // Indexing inserts an empty key where there is none and leaves an existing one alone: for
    // a\b\c it makes a, then a\b.
    keys[folded.substr(0, at)];
  }
  return keys[folded];
}

void FakeRegistry::SetString(RegistryRoot root, const std::u16string& subKey, const std::u16string& name,
                             const std::u16string& text) {
  std::vector<std::uint8_t> data;
  for (char16_t c : text) base::AppendU16LE(data, c);
  // The NUL counts in the stored size: "ab" becomes 61 00 62 00 00 00, six bytes.
  base::AppendU16LE(data, 0);
  SetValue(root, subKey, name, std::move(data));
}

std::unique_ptr<RegistryKey> FakeRegistry::OpenKey(RegistryRoot root, const std::u16string& subKey) {
  const auto& keys = m_keys[root == RegistryRoot::kCurrentUser ? 1 : 0];
  auto it = keys.find(Fold(subKey));
  if (it == keys.end()) return nullptr;
  return std::make_unique<FakeKey>(it->second);
}

}  // namespace orvane::platform::testing
