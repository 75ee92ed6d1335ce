#pragma once
// The viewer's settings file: one "name=value" line per setting, UTF-8. It
// holds the control's persisted properties as the control writes them into
// its property bag, and the viewer's own (the client folder). Names compare
// without regard to ASCII case, as property bag names do.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::viewer {

class SettingsFile {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Reads the text of a settings file. Blank lines, comment lines (first
  // character ';' or '#') and lines without '=' are skipped; blanks around a
  // name are dropped, the value is everything after the first '='. A later
  // line of the same name replaces an earlier one. A leading UTF-8 byte order
  // mark is skipped.
  static SettingsFile Parse(std::string_view text);

  // The text of the file: a comment line, then one line per entry in the
  // order they were first set, each ended by CR LF.
  std::string Format() const;

  std::optional<std::string> Get(std::string_view name) const;

  // Stores `value` under `name`. Refused (false, nothing changed) when the
  // name is empty, contains '=' or begins with a comment character, or when
  // either holds a line break: such a line could not be read back.
  bool Set(std::string_view name, std::string_view value);

  const std::vector<Entry>& entries() const { return m_entries; }

 private:
  std::size_t IndexOf(std::string_view name) const;
  std::vector<Entry> m_entries;
};

}  // namespace orvane::viewer
