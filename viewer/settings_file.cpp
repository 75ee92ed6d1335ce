#include "viewer/settings_file.h"

namespace orvane::viewer {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

SettingsFile SettingsFile::Parse(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  SettingsFile settings;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, equals));
    settings.Set(name, line.substr(equals + 1));
  }
  return settings;
}

std::string SettingsFile::Format() const {
  std::string text = "; Orvane Viewer settings\r\n";
  for (const auto& [name, value] : m_entries) {
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> SettingsFile::Get(std::string_view name) const {
  const std::size_t i = IndexOf(name);
  if (i == m_entries.size()) return std::nullopt;
  return m_entries[i].second;
}

bool SettingsFile::Set(std::string_view name, std::string_view value) {
  if (name.empty() || name != Trim(name) || name.find('=') != std::string_view::npos ||
      name.front() == ';' || name.front() == '#' || HasLineBreak(name) || HasLineBreak(value)) {
    return false;
  }
  const std::size_t i = IndexOf(name);
  if (i == m_entries.size()) {
    m_entries.emplace_back(std::string(name), std::string(value));
  } else {
    m_entries[i].second = std::string(value);
  }
  return true;
}

std::size_t SettingsFile::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (SameName(m_entries[i].first, name)) return i;
  }
  return m_entries.size();
}

}  // namespace orvane::viewer
