/*
 * Portable text and path helpers, and the file measurement built on the FileSystem interface. A
 * measurement opens, sizes and closes in that order and hands back the first failure as a status,
 * which FileErrorText can turn into a sentence for the user. The text functions work on single
 * UTF-16 units and know nothing of locales.
 */
#include "patchwizard/ui/rtl.h"

namespace orvane::ui {

std::u16string FileErrorText(const base::Status& failure) {
  std::u16string text = u"Cannot " + failure.operation() + u" file \"" + failure.path() + u"\": ";
  if (!failure.systemMessage().empty()) return text + failure.systemMessage();
  const std::string number = std::to_string(failure.systemError());
  // Decimal digits are ASCII, so widening them one by one gives valid UTF-16.
  return text + u"error " + std::u16string(number.begin(), number.end());
}

base::Status ReadFileSize(FileSystem& files, std::u16string_view fileName, std::uint64_t* size) {
  *size = 0;
  std::unique_ptr<OpenedFile> file;
  const base::Status opened = files.OpenForReading(fileName, &file);
  if (!opened) return opened;
  std::uint64_t bytes = 0;
  const base::Status measured = file->Size(&bytes);
  // Closing comes before either status is examined, so a failed measurement does not skip it. If
  // both fail, the measurement is reported.
  const base::Status closed = file->Close();
  if (!measured) return measured;
  if (!closed) return closed;
  *size = bytes;
  return {};
}

base::Status ReadFileSize(std::u16string_view fileName, std::uint64_t* size) {
  return ReadFileSize(SystemFileSystem(), fileName, size);
}

namespace {

bool IsBlank(char16_t c) { return c <= u' '; }

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (true) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::u16string argument;
    bool quoted = false;
    // Quotes may open and close inside an argument: a"b c"d becomes ab cd. An empty pair still
    // yields an empty argument, and an unclosed quote runs to the end of the line.
    for (; i < n && (quoted || !IsBlank(commandLine[i])); ++i) {
      if (commandLine[i] == u'"') {
        quoted = !quoted;
      } else {
        argument.push_back(commandLine[i]);
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::u16string Trim(std::u16string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::u16string(text.substr(first, last - first));
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return result;
}

std::u16string ExtractFileExt(std::u16string_view fileName) {
  // Scanning from the end means whichever comes first decides: a dot starts the extension, a
  // separator ends the search.
  for (std::size_t i = fileName.size(); i > 0; --i) {
    const char16_t c = fileName[i - 1];
    if (c == u'.') return std::u16string(fileName.substr(i - 1));
    if (c == u'\\' || c == u':') break;
  }
  return std::u16string();
}

}  // namespace orvane::ui
