#pragma once
// The viewer's settings file: one "name=value" line per setting, UTF-8. It
// holds the control's persisted properties as the control writes them into
// its property bag, and the viewer's own (the client folder, the window,
// the markers). Names compare without regard to ASCII case, as property bag
// names do. Lines the viewer does not read (comments, blank lines, lines of
// other programs) are kept where they stood and written back unchanged.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::viewer {

class SettingsFile {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The first line of a file the viewer writes.
  static constexpr std::string_view kHeader = "; Orvane Viewer settings";

  // A new file: the header comment and no entries.
  SettingsFile();

  // Reads the text of a settings file in one pass. Lines that are not
  // "name=value" (blank lines, comment lines beginning with ';' or '#',
  // lines without '=', lines whose name could not be written back) are kept
  // as they are. Blanks around a name are dropped, the value is everything
  // after the first '='. A later line of the same name gives its value to
  // the first and is dropped. A leading UTF-8 byte order mark is skipped.
  static SettingsFile Parse(std::string_view text);

  // Whether `text` may be overwritten as a settings file: empty or blank,
  // or text without NUL bytes that begins with the header line or has an
  // entry with one of `names`. Anything else is some other file.
  static bool IsSettingsText(std::string_view text, std::initializer_list<std::string_view> names);

  // The text of the file: every line in order, entries as "name=value",
  // each ended by CR LF.
  std::string Format() const;

  std::optional<std::string> Get(std::string_view name) const;

  // Stores `value` under `name`. Refused (false, nothing changed) when the
  // name is empty, contains '=' or begins with a comment character, or when
  // either holds a line break: such a line could not be read back.
  bool Set(std::string_view name, std::string_view value);
  // Removes every entry whose name `remove` accepts, in one pass.
  void RemoveIf(const std::function<bool(std::string_view name)>& remove);

  // The entries in the order of their lines.
  std::vector<Entry> entries() const;

 private:
  struct Line {
    bool entry = false;
    std::string name;   // entries only
    std::string text;   // the value of an entry, else the whole line
  };
  static std::string Key(std::string_view name);

  std::vector<Line> m_lines;
  std::unordered_map<std::string, std::size_t> m_index;  // lower-case name -> line
};

}  // namespace orvane::viewer
