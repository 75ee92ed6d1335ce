/*
 * Keeps a settings text as a list of lines, so that comments, blank lines and the order survive
 * reading and writing. Entries are also found through m_index, which maps the lower-case name to
 * the entry's position in m_lines. Parse, Set and RemoveIf each keep the two in step; Get relies
 * on it. IsSettingsText judges a text without building an object.
 */
#include "viewer/settings_file.h"

namespace orvane::viewer {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Admits only names that Parse reads back unchanged. A name with blanks at its ends would come
// back trimmed, and one with "=" would be cut there.
bool IsWritableName(std::string_view name) {
  return !name.empty() && name == Trim(name) && name.find('=') == std::string_view::npos && name.front() != ';' &&
         name.front() != '#' && !HasLineBreak(name);
}

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Calls `line` with each line of `text`, without its line end.
template <typename F>
void ForEachLine(std::string_view text, F&& line) {
  // The last line needs no line end, and a line end after it adds no empty line.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
  }
}

}  // namespace

SettingsFile::SettingsFile() { m_lines.push_back(Line{false, {}, std::string(kHeader)}); }

std::string SettingsFile::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = Lower(c);
  return key;
}

SettingsFile SettingsFile::Parse(std::string_view text) {
  text = SkipByteOrderMark(text);
  SettingsFile settings;
  // Empty text keeps the header line from the constructor. Other text replaces it, so a header
  // appears then only if the text has one.
  if (text.empty()) return settings;
  settings.m_lines.clear();
  ForEachLine(text, [&](std::string_view line) {
    // The first "=" divides the line, so "a=b=c" is the name "a" with the value "b=c". The value
    // keeps its blanks.
    const std::size_t equals = line.find('=');
    const std::string_view name = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(0, equals));
    // Lines without a usable name, such as comments and blank lines, are kept word for word and
    // stay out of the index.
    if (!IsWritableName(name)) {
      settings.m_lines.push_back(Line{false, {}, std::string(line)});
      return;
    }
    const std::string_view value = line.substr(equals + 1);
    // The size is taken before the push, so it is the position the new line will get. For a
    // repeated name the last value wins, but the first line's place and spelling remain.
    const auto [at, added] = settings.m_index.try_emplace(Key(name), settings.m_lines.size());
    if (added) {
      settings.m_lines.push_back(Line{true, std::string(name), std::string(value)});
    } else {
      settings.m_lines[at->second].text = std::string(value);
    }
  });
  return settings;
}

bool SettingsFile::IsSettingsText(std::string_view text, std::initializer_list<std::string_view> names) {
  if (text.find('\0') != std::string_view::npos) return false;
  text = SkipByteOrderMark(text);
  // A text of nothing but blanks and line ends is accepted, having nothing in it that contradicts
  // settings.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
  bool known = false;
  bool first = true;
  ForEachLine(text, [&](std::string_view line) {
    // ForEachLine cannot be stopped early, so the remaining lines are passed over once the answer
    // is known.
    if (known) return;
    // The header counts on the first line only, whereas one of `names` before an "=" counts on any
    // line, in any case.
    if (first && Trim(line) == kHeader) known = true;
    first = false;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string key = Key(Trim(line.substr(0, equals)));
    for (std::string_view name : names) known = known || key == Key(name);
  });
  return known;
}

std::string SettingsFile::Format() const {
  std::string text;
  for (const Line& line : m_lines) {
    if (line.entry) {
      text += line.name;
      text += '=';
    }
    text += line.text;
    // Every line is ended with CR LF, whichever ending it was read with.
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> SettingsFile::Get(std::string_view name) const {
  const auto at = m_index.find(Key(name));
  if (at == m_index.end()) return std::nullopt;
  return m_lines[at->second].text;
}

bool SettingsFile::Set(std::string_view name, std::string_view value) {
  // A line break in the value would split the entry in two when the text is next parsed, so it is
  // refused and nothing changes.
  if (!IsWritableName(name) || HasLineBreak(value)) return false;
  const auto [at, added] = m_index.try_emplace(Key(name), m_lines.size());
  if (added) {
    m_lines.push_back(Line{true, std::string(name), std::string(value)});
  } else {
    m_lines[at->second].text = std::string(value);
  }
  return true;
}

void SettingsFile::RemoveIf(const std::function<bool(std::string_view name)>& remove) {
  std::vector<Line> kept;
  kept.reserve(m_lines.size());
  // Removing a line shifts all later positions, so the index is rebuilt from the positions in
  // `kept`.
  m_index.clear();
  for (Line& line : m_lines) {
    if (line.entry && remove(line.name)) continue;
    // Has to come before the push: the key is made from a name that the move then takes away, and
    // kept.size() is this line's position only until then.
    if (line.entry) m_index.emplace(Key(line.name), kept.size());
    kept.push_back(std::move(line));
  }
  m_lines = std::move(kept);
}

std::vector<SettingsFile::Entry> SettingsFile::entries() const {
  std::vector<Entry> entries;
  for (const Line& line : m_lines) {
    if (line.entry) entries.emplace_back(line.name, line.text);
  }
  return entries;
}

}  // namespace orvane::viewer
