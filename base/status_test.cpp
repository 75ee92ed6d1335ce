/*
 * Checks what a Status holds and prints, then how system codes become kinds. The first two tests
 * pass kind, code and text themselves, so their results are the same on every platform. The last
 * goes through SystemFailure and therefore needs the platform's own error constants, chosen by the
 * preprocessor.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include "base/system_error.h"
#include "base/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace orvane::base {
namespace {

TEST(StatusTest, SaysWhatFailedWhereAndWhy) {
  EXPECT_TRUE(Status().ok());
  EXPECT_EQ(Status().ToString(), u"OK");
  const Status failed = Status::Failure(StatusKind::kNotFound, u"open", u"C:\\Game\\map0.mul", 2, u"No such file or directory");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.path(), u"C:\\Game\\map0.mul");
  EXPECT_EQ(failed.systemError(), 2u);
  EXPECT_EQ(failed.ToString(), u"cannot open \"C:\\Game\\map0.mul\": No such file or directory (error 2)");
  // With no system text the colon goes too, and the code follows the path directly.
  EXPECT_EQ(Status::Failure(StatusKind::kOther, u"map", u"x", 1450, u"").ToString(), u"cannot map \"x\" (error 1450)");
  EXPECT_NE(failed, Status());
  EXPECT_EQ(failed.kind(), StatusKind::kNotFound);
  EXPECT_TRUE(failed.IsNotFound());
  EXPECT_FALSE(failed.IsPermissionDenied());
  EXPECT_EQ(Status().kind(), StatusKind::kOk);
}

// A failure is never taken for a success, whatever kind it is given.
TEST(StatusTest, EveryFailureKindIsAFailure) {
  // kOk is in the list on purpose: it is the one kind that Failure replaces, so kOther is expected
  // for it below.
  for (const StatusKind kind : {StatusKind::kOk, StatusKind::kNotFound, StatusKind::kPermissionDenied,
                                StatusKind::kNotARegularFile, StatusKind::kDamaged, StatusKind::kTooLarge,
                                StatusKind::kOther}) {
    const Status failed = Status::Failure(kind, u"read", u"f", 5, u"");
    EXPECT_FALSE(failed.ok()) << Utf16ToUtf8(KindName(kind));
    EXPECT_EQ(failed.kind(), kind == StatusKind::kOk ? StatusKind::kOther : kind);
  }
  EXPECT_EQ(KindName(StatusKind::kNotARegularFile), u"not a regular file");
}

// The system's codes map to their kinds, and each failure carries the
// system's text.
TEST(StatusTest, SystemErrorsHaveTheirKindsAndText) {
#ifdef _WIN32
  const std::uint32_t notFound = ERROR_FILE_NOT_FOUND, noPath = ERROR_PATH_NOT_FOUND, denied = ERROR_ACCESS_DENIED,
                      directory = ERROR_DIRECTORY, tooLarge = ERROR_FILE_TOO_LARGE, other = ERROR_GEN_FAILURE;
#else
  // Both branches define the same names, so one table serves either system. ENOTDIR counts as not
  // found because a part of the path is no folder, while EISDIR means the path exists but is a
  // directory.
  const std::uint32_t notFound = ENOENT, noPath = ENOTDIR, denied = EACCES, directory = EISDIR, tooLarge = EFBIG,
                      other = EIO;
#endif
  const struct {
    std::uint32_t code;
    StatusKind kind;
  } cases[] = {{notFound, StatusKind::kNotFound},          {noPath, StatusKind::kNotFound},
               {denied, StatusKind::kPermissionDenied},    {directory, StatusKind::kNotARegularFile},
               {tooLarge, StatusKind::kTooLarge},          {other, StatusKind::kOther}};
  for (const auto& c : cases) {
    const Status failed = SystemFailure(u"open", u"f", c.code);
    EXPECT_EQ(failed.kind(), c.kind) << c.code;
    EXPECT_EQ(failed.systemError(), c.code);
    // Compared with a fresh lookup and not with a literal, since the wording depends on the system
    // and its language.
    EXPECT_EQ(failed.systemMessage(), SystemErrorText(c.code));
    // back() on an empty string is undefined, and a system may have no text for a code. The check
    // after the loop makes sure that at least the not-found code has one.
    if (!failed.systemMessage().empty()) {
      EXPECT_NE(failed.systemMessage().back(), u'\n');
    }
  }
  EXPECT_FALSE(SystemErrorText(notFound).empty());
}

}  // namespace
}  // namespace orvane::base
