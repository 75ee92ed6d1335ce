#pragma once
// The outcome of an operation on a file: success, or which operation failed
// on which path, of which kind, with the system's error code and its text.
//
// Callers decide by the kind (a missing file, a file they may not read, a
// file that is no regular file, one whose content is damaged or too large),
// never by the system's code, which differs between systems; the code and
// its text are for a person. Every operation that reads a file returns a
// Status, and what it read through an argument.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::base {

enum class StatusKind {
  kOk,
  kNotFound,          // no such file or folder
  kPermissionDenied,  // it exists, but may not be opened so
  kNotARegularFile,   // a directory, a device, a FIFO or a socket in a file's place
  kDamaged,           // its content is not what it must be
  kTooLarge,          // larger than what is read or mapped of it
  kOther,
};

class Status {
 public:
  // Success.
  Status() = default;
  // `operation` says what was attempted ("open", "map", "read", "write");
  // `systemError` is errno or the Windows error code, `systemMessage` the
  // system's text for it. A kind of kOk is taken as kOther: a failure is
  // never a success.
  static Status Failure(StatusKind kind, std::u16string_view operation, std::u16string_view path,
                        std::uint32_t systemError, std::u16string_view systemMessage);
  // A failure of the kind of the system's code `systemError`
  // (KindOfSystemError), told with a text of the caller's.
  static Status Failure(std::u16string_view operation, std::u16string_view path, std::uint32_t systemError,
                        std::u16string_view systemMessage);

  bool ok() const { return m_kind == StatusKind::kOk; }
  explicit operator bool() const { return ok(); }

  StatusKind kind() const { return m_kind; }
  bool IsNotFound() const { return m_kind == StatusKind::kNotFound; }
  bool IsPermissionDenied() const { return m_kind == StatusKind::kPermissionDenied; }
  bool IsNotARegularFile() const { return m_kind == StatusKind::kNotARegularFile; }
  bool IsDamaged() const { return m_kind == StatusKind::kDamaged; }
  bool IsTooLarge() const { return m_kind == StatusKind::kTooLarge; }

  const std::u16string& operation() const { return m_operation; }
  const std::u16string& path() const { return m_path; }
  std::uint32_t systemError() const { return m_systemError; }
  const std::u16string& systemMessage() const { return m_systemMessage; }

  // One line for a person: "OK", or
  // cannot open "C:\Game\map0.mul": No such file or directory (error 2)
  std::u16string ToString() const;

  friend bool operator==(const Status&, const Status&) = default;

 private:
  StatusKind m_kind = StatusKind::kOk;
  std::u16string m_operation;
  std::u16string m_path;
  std::uint32_t m_systemError = 0;
  std::u16string m_systemMessage;
};

// The kind's name for logs and tests: "OK", "not found", "permission
// denied", "not a regular file", "damaged", "too large", "other".
std::u16string_view KindName(StatusKind kind);

}  // namespace orvane::base
