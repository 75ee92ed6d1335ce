/*
 * Builds failed statuses and words them for a person. The two forms that take no kind derive it
 * from the system's code through KindOfSystemError, then go through the Failure that takes one,
 * where the fields are filled. Nothing here changes a status once it is returned.
 */
#include "base/status.h"

#include "base/system_error.h"

namespace orvane::base {

Status Status::Failure(StatusKind kind, std::u16string_view operation, std::u16string_view path,
                       std::uint32_t systemError, std::u16string_view systemMessage) {
  Status status;
  status.m_kind = kind == StatusKind::kOk ? StatusKind::kOther : kind;
  status.m_operation = operation;
  status.m_path = path;
  status.m_systemError = systemError;
  status.m_systemMessage = systemMessage;
  return status;
}

std::u16string Status::ToString() const {
  if (ok()) return u"OK";
  std::u16string text = u"cannot " + m_operation + u" \"" + m_path + u"\"";
  if (!m_systemMessage.empty()) text += u": " + m_systemMessage;
  std::u16string number;
  // Digits come lowest first and go in at the front: 1450 yields 0, 5, 4, 1. The end is tested
  // after the insertion, so a code of 0 still prints as "0".
  for (std::uint32_t n = m_systemError;; n /= 10) {
    number.insert(number.begin(), static_cast<char16_t>(u'0' + n % 10));
    if (n < 10) break;
  }
  text += u" (error " + number + u")";
  return text;
}

Status Status::Failure(std::u16string_view operation, std::u16string_view path, std::uint32_t systemError,
                       std::u16string_view systemMessage) {
  return Failure(KindOfSystemError(systemError), operation, path, systemError, systemMessage);
}

Status SystemFailure(std::u16string_view operation, std::u16string_view path, std::uint32_t code) {
  return Status::Failure(KindOfSystemError(code), operation, path, code, SystemErrorText(code));
}

std::u16string_view KindName(StatusKind kind) {
  switch (kind) {
    case StatusKind::kOk: return u"OK";
    case StatusKind::kNotFound: return u"not found";
    case StatusKind::kPermissionDenied: return u"permission denied";
    case StatusKind::kNotARegularFile: return u"not a regular file";
    case StatusKind::kDamaged: return u"damaged";
    case StatusKind::kTooLarge: return u"too large";
    case StatusKind::kOther: return u"other";
  }
  // Reached only by a value outside the enumerators. With no default above, a compiler can warn
  // when a new kind has no name.
  return u"other";
}

}  // namespace orvane::base
