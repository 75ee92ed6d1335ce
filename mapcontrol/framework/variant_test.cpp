/*
 * Checks the sharing of string units between Variant copies and the results of ChangeType,
 * including its error codes. The conversions to I2 run from a table, as that target meets the
 * rounding, range and parsing rules together; the other tests cover I4, Bool and text targets and
 * by-reference inputs.
 */
#include "mapcontrol/framework/variant.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Copies of a string value share its units and each keeps them after the
// others are gone (a copy needs no memory of its own).
TEST(VariantTest, StringCopiesOutliveEachOther) {
  std::optional<Variant> made = Variant::TryStr(u"a text longer than any small-string buffer");
  ASSERT_TRUE(made);
  Variant copy = *made;
  Variant assigned;
  assigned = copy;
  // Three values share the block here; this leaves two, and assigning the I2 to `copy` leaves
  // `assigned` as the only holder.
  made.reset();
  EXPECT_EQ(copy.AsString(), u"a text longer than any small-string buffer");
  copy = Variant::I2(3);
  EXPECT_EQ(assigned.AsString(), u"a text longer than any small-string buffer");
  Variant moved = std::move(assigned);
  // The expected value has a block of its own, so equality must come from the content and not from
  // the pointer.
  EXPECT_EQ(moved, Variant::Str(u"a text longer than any small-string buffer"));
  EXPECT_EQ(Variant::TryStr(u"")->AsString(), u"");
}

// The I4 rows sit on both sides of the limits. 1e10 still fits 64 bits, so it passes the rounding
// and fails at the I2 range check. Empty text is a mismatch, while an Empty variant gives 0.
TEST(ChangeTypeTest, ToI2) {
  struct Case {
    const char* what;
    Variant in;
    HRESULT hr;
    std::int16_t value;
  };
  const Case cases[] = {
      {"I2", Variant::I2(-7), kS_OK, -7},
      {"I4 in range", Variant::I4(32767), kS_OK, 32767},
      {"I4 over", Variant::I4(32768), kDISP_E_OVERFLOW, 0},
      {"I4 under", Variant::I4(-32769), kDISP_E_OVERFLOW, 0},
      {"R8 rounds half to even", Variant::R8(2.5), kS_OK, 2},
      {"R8 rounds", Variant::R8(-3.6), kS_OK, -4},
      {"R8 over", Variant::R8(1e10), kDISP_E_OVERFLOW, 0},
      {"text", Variant::Str(u" 1200 "), kS_OK, 1200},
      {"text real", Variant::Str(u"-1.5"), kS_OK, -2},
      {"text over", Variant::Str(u"40000"), kDISP_E_OVERFLOW, 0},
      {"no number", Variant::Str(u"12abc"), kDISP_E_TYPEMISMATCH, 0},
      {"empty text", Variant::Str(u""), kDISP_E_TYPEMISMATCH, 0},
      {"bool", Variant::Bool(true), kS_OK, -1},
      {"empty", Variant(), kS_OK, 0},
      {"null", Variant::Null(), kDISP_E_TYPEMISMATCH, 0},
      {"error", Variant::Error(kE_FAIL), kDISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A known value of another type than the target, so that any write on a failed conversion
    // shows in the comparison.
    Variant out = Variant::I4(12345);
    EXPECT_EQ(ChangeType(c.in, VarType::I2, &out), c.hr);
    if (c.hr == kS_OK) {
      EXPECT_EQ(out.type(), VarType::I2);
      EXPECT_EQ(out.GetI2(), c.value);
    } else {
      EXPECT_EQ(out, Variant::I4(12345));  // untouched on failure
    }
  }
}

TEST(ChangeTypeTest, ToOtherTypes) {
  Variant out;
  EXPECT_EQ(ChangeType(Variant::Str(u"2147483647"), VarType::I4, &out), kS_OK);
  EXPECT_EQ(out.GetI4(), 2147483647);
  // One above the largest I4; a double holds it exactly, so the range check decides and not the
  // rounding.
  EXPECT_EQ(ChangeType(Variant::R8(2147483648.0), VarType::I4, &out), kDISP_E_OVERFLOW);
  EXPECT_EQ(ChangeType(Variant::I2(3), VarType::Bool, &out), kS_OK);
  // Bool(true) stores -1, so this also shows that the 3 was normalised and not carried over.
  EXPECT_EQ(out, Variant::Bool(true));
  EXPECT_EQ(ChangeType(Variant::Str(u"False"), VarType::Bool, &out), kS_OK);
  EXPECT_EQ(out, Variant::Bool(false));
  EXPECT_EQ(ChangeType(Variant::Str(u"maybe"), VarType::Bool, &out), kDISP_E_TYPEMISMATCH);
  EXPECT_EQ(ChangeType(Variant::I4(-42), VarType::BStr, &out), kS_OK);
  EXPECT_EQ(out.AsString(), u"-42");
  // `out` still holds "-42" here, so an empty result proves that the old text was replaced.
  EXPECT_EQ(ChangeType(Variant(), VarType::BStr, &out), kS_OK);
  EXPECT_EQ(out.AsString(), u"");
}

TEST(ChangeTypeTest, ReadsThroughReferences) {
  std::int16_t i2 = 77;
  Variant out;
  EXPECT_EQ(ChangeType(Variant::RefI2(&i2), VarType::I4, &out), kS_OK);
  EXPECT_EQ(out.GetI4(), 77);
  Variant inner = Variant::Str(u"9");
  // Two steps in one call: the reference leads to a string, which is then parsed as a number.
  EXPECT_EQ(ChangeType(Variant::RefVariant(&inner), VarType::I2, &out), kS_OK);
  EXPECT_EQ(out.GetI2(), 9);
  // A null target is reported before anything is read through it.
  EXPECT_EQ(ChangeType(Variant::RefI2(nullptr), VarType::I2, &out), kE_POINTER);
}

}  // namespace
}  // namespace orvane
