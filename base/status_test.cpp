#include "base/status.h"

#include <gtest/gtest.h>

namespace orvane::base {
namespace {

TEST(StatusTest, SaysWhatFailedWhereAndWhy) {
  EXPECT_TRUE(Status().ok());
  EXPECT_EQ(Status().ToString(), u"OK");
  const Status failed = Status::Failure(u"open", u"C:\\Game\\map0.mul", 2, u"No such file or directory");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.path(), u"C:\\Game\\map0.mul");
  EXPECT_EQ(failed.systemError(), 2u);
  EXPECT_EQ(failed.ToString(), u"cannot open \"C:\\Game\\map0.mul\": No such file or directory (error 2)");
  EXPECT_EQ(Status::Failure(u"map", u"x", 1450, u"").ToString(), u"cannot map \"x\" (error 1450)");
  EXPECT_NE(failed, Status());
}

}  // namespace
}  // namespace orvane::base
