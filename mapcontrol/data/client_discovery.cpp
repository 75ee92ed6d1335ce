#include "mapcontrol/data/client_discovery.h"

#include <array>
#include <cstdint>
#include <optional>

#include "base/little_endian.h"

namespace orvane {
namespace {

// The value's buffer: 130 UTF-16 code units, the terminating NUL included.
constexpr std::uint32_t kValueBufferBytes = 260;

std::optional<std::u16string> QueryText(platform::RegistryKey& key, std::u16string_view name) {
  // Zeroed, so that data stored without its NUL still ends inside the buffer.
  std::array<std::uint8_t, kValueBufferBytes> buffer{};
  std::uint32_t size = 0;
  if (!key.QueryValue(std::u16string(name), buffer.data(), kValueBufferBytes, &size)) return std::nullopt;
  std::u16string text;
  for (std::size_t at = 0; at + 2 <= buffer.size(); at += 2) {
    const char16_t c = base::ReadU16LE(buffer, at);
    if (c == 0) return text;
    text.push_back(c);
  }
  return std::nullopt;  // the value fills the buffer without a NUL
}

// The client directory a value names, in the registry's own terms; empty
// when it names none.
std::u16string DirectoryOfValue(std::u16string text, ClientValueKind kind) {
  if (kind == ClientValueKind::kProgramPath) {
    const std::size_t lastBackslash = text.find_last_of(u'\\');
    if (lastBackslash == std::u16string::npos) return {};
    text.resize(lastBackslash + 1);
    return text;
  }
  if (!text.empty() && text.back() != u'\\') text.push_back(u'\\');
  return text;
}

struct KeyOutcome {
  bool opened = false;
  std::u16string directory;  // in the registry's terms
};

KeyOutcome TryKey(platform::MachineRegistry& registry, const ClientRegistryKey& key,
                  std::vector<std::u16string>& trace) {
  std::u16string line = u"client key " + ClientRegistryKeyName(key) + u": ";
  KeyOutcome outcome;
  std::unique_ptr<platform::RegistryKey> opened = registry.OpenKey(key.root, std::u16string(key.subKey));
  if (!opened) {
    line += u"does not open";
    if (const base::Status failure = registry.LastReadFailure(); !failure) line += u" (" + failure.ToString() + u")";
    trace.push_back(std::move(line));
    return outcome;
  }
  outcome.opened = true;
  const std::optional<std::u16string> text = QueryText(*opened, key.value);
  if (!text) {
    line += u"no value, or one longer than 259 bytes";
  } else {
    outcome.directory = DirectoryOfValue(*text, key.kind);
    line += u"\"" + *text + u"\"";
    line += outcome.directory.empty() ? u" names no folder" : u" gives the folder " + outcome.directory;
  }
  trace.push_back(std::move(line));
  return outcome;
}

}  // namespace

std::u16string ClientRegistryKeyName(const ClientRegistryKey& key) {
  std::u16string name(platform::RegistryRootName(key.root));
  name += u"\\";
  name += key.subKey;
  name += u", value ";
  name += key.value;
  return name;
}

ClientDiscovery FindClientDirectory(platform::MachineRegistry& registry) {
  ClientDiscovery found;
  std::u16string directory;
  bool decided = false;
  for (std::size_t i = 0; i < kClientRegistryKeys.size() && !decided; ++i) {
    const KeyOutcome outcome = TryKey(registry, kClientRegistryKeys[i], found.trace);
    directory = outcome.directory;
    // Among the older keys the first that opens decides, even without a
    // value; the newer ones are tried until one names a folder.
    decided = i < kOldClientRegistryKeyCount ? outcome.opened : !directory.empty();
  }
  if (directory.empty()) {
    found.trace.push_back(u"no client key names a client");
    return found;
  }
  found.directory = registry.FileSystemPath(directory);
  found.trace.push_back(u"the client directory is " + found.directory);
  return found;
}

std::u16string ReadClientDirectory(platform::MachineRegistry& registry) {
  return FindClientDirectory(registry).directory;
}

}  // namespace orvane
