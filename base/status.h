#pragma once
// The outcome of an operation on a file: success, or which operation failed
// on which path, with the system's error code and its text.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::base {

class Status {
 public:
  // Success.
  Status() = default;
  // `operation` says what was attempted ("open", "map"); `systemError` is
  // errno or the Windows error code, `systemMessage` the system's text for it.
  static Status Failure(std::u16string_view operation, std::u16string_view path,
                        std::uint32_t systemError, std::u16string_view systemMessage);

  bool ok() const { return !m_failed; }
  explicit operator bool() const { return ok(); }

  const std::u16string& operation() const { return m_operation; }
  const std::u16string& path() const { return m_path; }
  std::uint32_t systemError() const { return m_systemError; }
  const std::u16string& systemMessage() const { return m_systemMessage; }

  // One line for a person: "OK", or
  // cannot open "C:\Game\map0.mul": No such file or directory (error 2)
  std::u16string ToString() const;

  friend bool operator==(const Status&, const Status&) = default;

 private:
  bool m_failed = false;
  std::u16string m_operation;
  std::u16string m_path;
  std::uint32_t m_systemError = 0;
  std::u16string m_systemMessage;
};

}  // namespace orvane::base
