#pragma once
// The run-time helpers of the widget layer: command-line arguments, file tests
// and the small text functions the wizard relies on. Paths use '\' as their
// separator, as on Windows; back ends that need another separator translate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvane::ui {

// Attribute bits as FileGetAttr reports them.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faNormal = 0x80;
// What FileGetAttr answers when the attributes cannot be read.
inline constexpr std::uint32_t faInvalid = 0xFFFFFFFFu;

// The process's command line split into arguments; element 0 is the program.
std::vector<std::u16string> ProcessArguments();

// Splits a command line as the wizard's users expect: arguments are separated by
// runs of characters up to blank outside double quotes; a double quote toggles
// quoting and is dropped; a backslash is an ordinary character, so "C:\UO\" is
// the argument C:\UO\ and not an escaped quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// True only for an existing file that is not a directory.
bool FileExists(std::u16string_view fileName);

// The file's attribute bits, or faInvalid when they cannot be read. On POSIX a
// file is read-only when its owner has no write permission (what chmod a-w
// gives), whoever runs the program.
std::uint32_t FileGetAttr(std::u16string_view fileName);

// A file opened for reading only, to be measured.
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // The file's size in bytes into `*size`; a failure has the operation
  // "read the size of".
  virtual base::Status Size(std::uint64_t* size) = 0;
  // Closes the file; a failure has the operation "close". A file not closed
  // is closed when destroyed.
  virtual base::Status Close() = 0;
};

// Where the files the wizard measures are opened: the machine's own
// (SystemFileSystem()), or a test's, whose files may have a size and no bytes.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading only, never creating one; a failure
  // has the operation "open" and leaves `*file` empty.
  virtual base::Status OpenForReading(std::u16string_view fileName, std::unique_ptr<OpenedFile>* file) = 0;
};

// The machine's file system, through the back end of this build.
FileSystem& SystemFileSystem();

// Opens an existing file of `files` for reading only, takes its size in
// bytes into `*size` and closes it again. On failure the status says which
// operation failed ("open", "read the size of", "close") and `*size` is 0.
base::Status ReadFileSize(FileSystem& files, std::u16string_view fileName, std::uint64_t* size);
// The same on the machine's file system.
base::Status ReadFileSize(std::u16string_view fileName, std::uint64_t* size);

// A failed file operation as the wizard tells it:
// Cannot open file "C:\UO\statics0.mul": The system cannot find the file specified.
std::u16string FileErrorText(const base::Status& failure);

// Removes every character with a code up to 32 from both ends.
std::u16string Trim(std::u16string_view text);
// Lower-cases A to Z; every other character stays as it is.
std::u16string LowerCase(std::u16string_view text);
// The part of a file name from the last "." that follows the last "\" or ":",
// including the "."; empty when there is none.
std::u16string ExtractFileExt(std::u16string_view fileName);

}  // namespace orvane::ui
