/*
 * Looks up keys and values in the registry text files of a Wine prefix. OpenKey reads the root's
 * file whole with ReadRegistryFile, joins its lines with LogicalLines, and has LookUpKeys scan
 * them once for the native key and its 32-bit twin; names go through Unescape and Fold, data
 * through ParseData. The key handed back owns its values, so it needs neither the file nor the
 * registry object afterwards. No parsed data is kept between calls. Lines that do not parse are
 * skipped and do not fail the lookup.
 */
#include "mapcontrol/platform/posix/wine_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "base/text.h"
#include "mapcontrol/platform/posix/open_regular_file.h"
#include "mapcontrol/platform/system_error.h"
#include "mapcontrol/platform/text.h"

// system.reg is a text file written by the Wine server:
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to \\Machine
//   #arch=win64
//
//   [Software\\Wow6432Node\\Vendor\\Product] 1700000000
//   #time=1da0b7e1c3f0e2a
//   "Name"="C:\\Games\\client.exe"
//   "Count"=dword:00000010
//   "Data"=hex:01,02,03,04,05
//   @="the key's default value"
//
// A section per key that has values (keys above them are implied). Names and
// strings are escaped C-style: \\ and \" (\] in key names), \n and the like,
// \x with up to four hex digits for characters beyond ASCII, octal for
// other control characters. Long hex data is split over several lines, each
// but the last ending with a backslash. Other types are written as hex(N): or str(N):.

namespace orvane::platform {
namespace {

using Values = std::map<std::u16string, std::vector<std::uint8_t>>;

// Leaves letters beyond A to Z alone, so names that differ in É and é stay different.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

std::u16string Fold(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& c : folded) c = FoldAscii(c);
  return folded;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads an escaped name or string starting at `at` up to the unescaped
// `end` character, and moves `at` past that character. Nothing when the
// line ends first.
std::optional<std::u16string> Unescape(std::u16string_view line, std::size_t& at, char16_t end) {
  // A backslash takes the character after it along, so an escaped `end` becomes text and does not
  // finish the name: a\"b" gives a"b.
  std::u16string out;
  while (at < line.size()) {
    char16_t c = line[at++];
    if (c == end) return out;
    if (c != u'\\' || at >= line.size()) {
      out.push_back(c);
      continue;
    }
    c = line[at++];
    switch (c) {
      case u'a': out.push_back(7); break;
      case u'b': out.push_back(8); break;
      case u'e': out.push_back(27); break;
      case u'f': out.push_back(12); break;
      case u'n': out.push_back(10); break;
      case u'r': out.push_back(13); break;
      case u't': out.push_back(9); break;
      case u'v': out.push_back(11); break;
      case u'x': {
        unsigned value = 0;
        int digits = 0;
        // Stops after four digits or at the first other character, so \x00e9b gives 0x00E9 and
        // then a plain b; \x with no digit gives x.
        for (; digits < 4 && at < line.size() && HexDigit(line[at]) >= 0; ++digits, ++at) {
          value = value * 16 + static_cast<unsigned>(HexDigit(line[at]));
        }
        out.push_back(digits == 0 ? u'x' : static_cast<char16_t>(value));
        break;
      }
      default:
        if (c >= u'0' && c <= u'7') {
          unsigned value = c - u'0';
          // The first digit is already in `value`, so at most two more are taken: \101 gives 1*64
          // + 0*8 + 1 = 65.
          for (int digits = 1; digits < 3 && at < line.size() && line[at] >= u'0' && line[at] <= u'7';
               ++digits, ++at) {
            value = value * 8 + (line[at] - u'0');
          }
          out.push_back(static_cast<char16_t>(value));
        } else {
          out.push_back(c);  // \\, \", \[, \] and any other character as itself
        }
    }
  }
  return std::nullopt;
}

// Low byte first, whatever the host's byte order, then a two-byte NUL: "ab" becomes 61 00 62 00 00
// 00.
std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
  std::vector<std::uint8_t> data;
  data.reserve(text.size() * 2 + 2);
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The data of a value as written after its '='.
std::optional<std::vector<std::uint8_t>> ParseData(std::u16string_view text) {
  // The type number in str(N): or hex(N): is dropped, since QueryValue does not report a type. A
  // form not known here gives nothing, and LookUpKeys leaves the value out.
  std::size_t at = 0;
  if (StartsWith(text, u"str(")) {
    at = text.find(u"):");
    if (at == std::u16string_view::npos) return std::nullopt;
    at += 2;
  }
  if (at < text.size() && text[at] == u'"') {
    ++at;
    std::optional<std::u16string> s = Unescape(text, at, u'"');
    if (!s) return std::nullopt;
    return Utf16Data(*s);
  }
  if (StartsWith(text, u"dword:")) {
    std::uint32_t value = 0;
    std::size_t i = 6;
    // Six is the length of dword: and fourteen allows eight digits after it, as many as fill 32
    // bits. Thus dword:00000010 gives 16, stored low byte first as 10 00 00 00.
    for (; i < text.size() && i < 14 && HexDigit(text[i]) >= 0; ++i) {
      value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
    }
    if (i == 6) return std::nullopt;
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                     static_cast<std::uint8_t>(value >> 16),
                                     static_cast<std::uint8_t>(value >> 24)};
  }
  if (StartsWith(text, u"hex")) {
    at = text.find(u':');
    if (at == std::u16string_view::npos) return std::nullopt;
    std::vector<std::uint8_t> data;
    // The first digit of a byte waits in `high` until a second digit or a separator comes: 0a,5,01
    // gives 0A 05 01. With nothing after hex: the data is empty, which is still a value.
    int high = -1;
    for (++at; at < text.size(); ++at) {
      const int d = HexDigit(text[at]);
      if (d < 0) {
        if (text[at] == u',' || text[at] == u' ' || text[at] == u'\t') {
          if (high >= 0) data.push_back(static_cast<std::uint8_t>(high));
          high = -1;
          continue;
        }
        return std::nullopt;
      }
      if (high < 0) {
        high = d;
      } else {
        data.push_back(static_cast<std::uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) data.push_back(static_cast<std::uint8_t>(high));
    return data;
  }
  return std::nullopt;
}

// The lines of the file, continuation lines joined.
std::vector<std::u16string> LogicalLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string current;
  bool continuing = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + at, end - at);
    // The carriage return has to go first, or a continuation backslash before it would not be the
    // last character.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (continuing) {
      while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
    }
    current += line;
    continuing = !current.empty() && current.back() == u'\\' && current.front() != u'[';
    if (continuing) {
      current.pop_back();
    } else {
      lines.push_back(std::move(current));
      current.clear();
    }
    at = end + 1;
  }
  // Reached when the text ends in a backslash with no newline after it.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

class WineKey : public RegistryKey {
 public:
  explicit WineKey(Values values) : m_values(std::move(values)) {}

  bool QueryValue(const std::u16string& name, void* buffer, std::uint32_t capacity,
                  std::uint32_t* size) override {
    // Unescape can turn \0 in the file into a NUL, so the map could hold such a name; it is
    // refused here all the same.
    if (name.find(u'\0') != std::u16string::npos) return false;
    const auto it = m_values.find(Fold(name));
    if (it == m_values.end() || it->second.size() > capacity) return false;
    // Empty data may come with a null buffer, which memcpy must not be given even for zero bytes.
    if (!it->second.empty()) std::memcpy(buffer, it->second.data(), it->second.size());
    *size = static_cast<std::uint32_t>(it->second.size());
    return true;
  }

 private:
  Values m_values;  // a snapshot, as an open key
};

// What the file says about one key: whether it exists, and its values.
struct KeyLookup {
  bool exists = false;
  Values values;
};

// Looks up the keys `folded` (already case-folded) in the file's lines.
std::vector<KeyLookup> LookUpKeys(const std::vector<std::u16string>& lines,
                                  const std::vector<std::u16string>& folded) {
  // Sized once and never grown, so that `current` can point into it during the scan.
  std::vector<KeyLookup> found(folded.size());
  KeyLookup* current = nullptr;
  for (const std::u16string& line : lines) {
    if (!line.empty() && line[0] == u'[') {
      current = nullptr;
      std::size_t at = 1;
      // A section whose name has no closing bracket leaves `current` null, so the values below it
      // are not credited to the section before.
      const std::optional<std::u16string> name = Unescape(line, at, u']');
      if (!name) continue;
      const std::u16string key = Fold(*name);
      // A section [Software\\Vendor\\Product] makes software\vendor exist with no values of its
      // own, but not software\ven, because the backslash is part of the prefix compared. A section
      // that occurs twice adds to the same values.
      for (std::size_t i = 0; i < folded.size(); ++i) {
        if (key == folded[i]) {
          found[i].exists = true;
          current = &found[i];
        } else if (StartsWith(key, folded[i] + u"\\")) {
          found[i].exists = true;  // a key above a section
        }
      }
      continue;
    }
    if (current == nullptr || line.empty()) continue;
    std::u16string name;
    std::size_t at = 0;
    if (line[0] == u'@') {
      at = 1;
    } else if (line[0] == u'"') {
      at = 1;
      std::optional<std::u16string> n = Unescape(line, at, u'"');
      if (!n) continue;
      name = std::move(*n);
    } else {
      continue;  // comments (;) and metadata (#time=, #class=, #link)
    }
    if (at >= line.size() || line[at] != u'=') continue;
    if (std::optional<std::vector<std::uint8_t>> data =
            ParseData(std::u16string_view(line).substr(at + 1))) {
      current->values[Fold(name)] = std::move(*data);
    }
  }
  return found;
}

// The text spells out the limit, so it has to change together with kMaxWineRegistryFileBytes.
base::Status TooLarge(const std::u16string& name) {
  return base::Status::Failure(base::StatusKind::kTooLarge, u"read", name, RefusalCode(Refusal::kTooLarge),
                               u"larger than the 64 MiB a registry file may have");
}

// The whole of registry file `path` into `bytes`: only a regular file, opened
// without blocking, of at most kMaxWineRegistryFileBytes.
base::Status ReadRegistryFile(const std::filesystem::path& path, std::string& bytes) {
  const std::u16string name = path.u16string();
  off_t size = 0;
  std::uint32_t error = 0;
  const int fd = posix::OpenRegularFile(path.string(), &size, &error);
  if (fd < 0) {
    if (error == RefusalCode(Refusal::kNotADiskFile)) {
      return base::Status::Failure(base::StatusKind::kNotARegularFile, u"open", name, error,
                                   u"not a regular file (a FIFO, a device or a socket)");
    }
    return SystemFailure(u"open", name, error);
  }
  // A file that grows while it is read is cut at one byte past the limit,
  // which is enough to refuse it.
  const std::uint64_t limit = kMaxWineRegistryFileBytes;
  base::Status status;
  if (static_cast<std::uint64_t>(size) > limit) {
    status = TooLarge(name);
  } else {
    // One byte more than the reported size: a file of 100 bytes fills 100 of 101 and the next read
    // returns 0. A full buffer means that the file has grown.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = SystemFailure(u"read", name, LastSystemError());
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      // Doubles the buffer for a grown file, up to limit + 1 bytes; once those are full the loop
      // ends and the file is refused.
      if (got == bytes.size() && got <= limit) bytes.resize(std::min<std::size_t>(limit + 1, got * 2));
    }
    if (status && got > limit) {
      status = TooLarge(name);
    }
    // Cuts off the spare bytes, which would otherwise be parsed as NULs, and leaves nothing after
    // a failure.
    bytes.resize(status ? got : 0);
  }
  ::close(fd);
  return status;
}

bool IsDirectory(const std::filesystem::path& path) {
  // stat follows symbolic links, which the entries of dosdevices usually are, so a link to a
  // missing directory counts as no directory.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::filesystem::path> CurrentWinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return std::filesystem::path(prefix);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".wine";
  return std::nullopt;
}

WineRegistry::WineRegistry(std::optional<std::filesystem::path> prefix)
    : m_prefix(std::move(prefix)) {}

std::optional<std::filesystem::path> WineRegistry::Prefix() const {
  return m_prefix ? m_prefix : CurrentWinePrefix();
}

base::Status WineRegistry::LastReadFailure() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lastReadFailure;
}

std::unique_ptr<RegistryKey> WineRegistry::OpenKey(RegistryRoot root, const std::u16string& subKey) {
  base::Status read;
  std::string bytes;
  const std::optional<std::filesystem::path> prefix = Prefix();
  const bool asked = !subKey.empty() && subKey.find(u'\0') == std::u16string::npos && prefix.has_value();
  if (asked) {
    read = ReadRegistryFile(*prefix / (root == RegistryRoot::kCurrentUser ? "user.reg" : "system.reg"), bytes);
  }
  {
    // Stored on success as well, which clears an earlier failure; the read itself runs outside the
    // lock.
    std::lock_guard<std::mutex> hold(m_lock);
    m_lastReadFailure = read;
  }
  if (!asked || !read) return nullptr;
  const std::vector<std::u16string> lines = LogicalLines(base::Utf8ToUtf16(bytes));

  // The native key stands first and the first that exists is taken, so software\wow6432node\vendor
  // serves for software\vendor when the latter does not exist; the two are never merged.
  std::vector<std::u16string> wanted = {Fold(subKey)};
  constexpr std::u16string_view kSoftware = u"software\\";
  if (StartsWith(wanted[0], kSoftware)) {
    wanted.push_back(u"software\\wow6432node\\" + wanted[0].substr(kSoftware.size()));
  }
  std::vector<KeyLookup> found = LookUpKeys(lines, wanted);
  for (KeyLookup& key : found) {
    if (key.exists) return std::make_unique<WineKey>(std::move(key.values));
  }
  return nullptr;
}

std::u16string WineRegistry::FileSystemPath(const std::u16string& path) {
  // A lone C: counts as a drive, as do C:\x and C:/x, but C:x, which is relative to the drive's
  // current directory, is returned as it came.
  const bool drive = path.size() >= 2 && path[1] == u':' &&
                     ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                     (path.size() == 2 || path[2] == u'\\' || path[2] == u'/');
  const std::optional<std::filesystem::path> prefix = Prefix();
  if (!drive || !prefix) return path;
  const char letter = static_cast<char>(FoldAscii(path[0]));
  std::u16string rest = path.substr(2);
  for (char16_t& c : rest) {
    if (c == u'\\') c = u'/';
  }
  // The letter is in lower case because dosdevices names its drives that way: C:\Games\a.exe
  // becomes dosdevices/c:/Games/a.exe under the prefix.
  const std::filesystem::path device = *prefix / "dosdevices" / (std::string(1, letter) + ":");
  std::u16string root;
  if (IsDirectory(device)) {
    root = device.u16string();
  } else if (letter == 'c') {
    root = (*prefix / "drive_c").u16string();
  } else if (letter == 'z') {
    // The rest already starts with a slash, so an empty root gives an absolute path: Z:\home\x
    // becomes /home/x, and a bare Z: becomes /.
    root = u"";
    if (rest.empty()) rest = u"/";
  } else {
    root = device.u16string();
  }
  return root + rest;
}

}  // namespace orvane::platform
