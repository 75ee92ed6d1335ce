#pragma once
// Finding the game client: the one place that reads the registry keys its
// installers write. The control, the viewer and the tools all ask here.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "mapcontrol/platform/registry.h"

namespace orvane {

// The keys of the older installers, under HKEY_LOCAL_MACHINE, and the value
// that holds the client program's path.
inline constexpr char16_t kClientRegistryKey[] =
    u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0";
inline constexpr char16_t kThirdDawnRegistryKey[] =
    u"SOFTWARE\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0";
inline constexpr char16_t kExePathValue[] = u"ExePath";

// The keys of the current installers, each under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, and the value that holds the client's folder.
inline constexpr char16_t kClassicRegistryKey[] =
    u"SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Classic";
inline constexpr char16_t kStygianAbyssClassicRegistryKey[] =
    u"SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Stygian Abyss Classic";
inline constexpr char16_t kLegacyBetaRegistryKey[] =
    u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\KR Legacy Beta";
inline constexpr char16_t kInstallDirValue[] = u"InstallDir";

// How a key's value names the client directory.
enum class ClientValueKind {
  kProgramPath,  // the client program: the directory is the value cut after its last backslash
  kFolder,       // the folder itself: a backslash is added when it has none
};

struct ClientRegistryKey {
  platform::RegistryRoot root;
  std::u16string_view subKey;
  std::u16string_view value;
  ClientValueKind kind;
};

// Every key looked in, in order. The first two are the older installers'
// and keep their rule: the first, then the second only when the first does
// not open; the first of them that opens decides, with or without a value.
// Only when neither opens are the others tried, each in turn until one
// gives a client directory.
inline constexpr std::array<ClientRegistryKey, 8> kClientRegistryKeys = {{
    {platform::RegistryRoot::kLocalMachine, kClientRegistryKey, kExePathValue, ClientValueKind::kProgramPath},
    {platform::RegistryRoot::kLocalMachine, kThirdDawnRegistryKey, kExePathValue, ClientValueKind::kProgramPath},
    {platform::RegistryRoot::kLocalMachine, kClassicRegistryKey, kInstallDirValue, ClientValueKind::kFolder},
    {platform::RegistryRoot::kLocalMachine, kStygianAbyssClassicRegistryKey, kInstallDirValue,
     ClientValueKind::kFolder},
    {platform::RegistryRoot::kLocalMachine, kLegacyBetaRegistryKey, kExePathValue, ClientValueKind::kProgramPath},
    {platform::RegistryRoot::kCurrentUser, kClassicRegistryKey, kInstallDirValue, ClientValueKind::kFolder},
    {platform::RegistryRoot::kCurrentUser, kStygianAbyssClassicRegistryKey, kInstallDirValue,
     ClientValueKind::kFolder},
    {platform::RegistryRoot::kCurrentUser, kLegacyBetaRegistryKey, kExePathValue, ClientValueKind::kProgramPath},
}};
inline constexpr std::size_t kOldClientRegistryKeyCount = 2;

// "HKEY_LOCAL_MACHINE\SOFTWARE\...\1.0, value ExePath": a key as a person
// reads it in a message.
std::u16string ClientRegistryKeyName(const ClientRegistryKey& key);

struct ClientDiscovery {
  // The client directory in this machine's file system (a Windows path of a
  // Wine prefix's registry leads into that prefix on POSIX), ending with a
  // separator; empty when no key names a client.
  std::u16string directory;
  // One line for each key tried, saying what it gave.
  std::vector<std::u16string> trace;
};

// Looks for the client in the keys of kClientRegistryKeys, in their order
// and by their rule. Every value is read into 260 bytes; one that does not
// fit with its terminating NUL counts as missing. A program path without a
// backslash and an empty folder give no directory.
ClientDiscovery FindClientDirectory(platform::MachineRegistry& registry);

// FindClientDirectory(registry).directory.
std::u16string ReadClientDirectory(platform::MachineRegistry& registry);

}  // namespace orvane
