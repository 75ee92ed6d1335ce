/*
 * Runs calls by DISPID and by name against a small control whose members are the rows of one
 * static table. Most tests go through Invoke, which converts the arguments, runs a row's handler
 * and hands back results and by-reference values; one test calls PrepareCall directly with just an
 * argument count. The handlers keep their effects in the control's own fields, so a test can tell
 * a call that ran from one that was refused. Each test builds its own control, so no state passes
 * from one to another.
 */
#include "mapcontrol/framework/dispatch.h"

#include <gtest/gtest.h>

#include "mapcontrol/framework/ole_control.h"

namespace orvane {
namespace {

// A control with one member of each shape the framework serves.
class TestControl : public COleControl {
 public:
  std::int16_t level = 0;
  std::int32_t calls = 0;
  std::u16string text;

  DispatchTable GetDispatchTable() const override;
  EventTable GetEventTable() const override { return {}; }
  MessageTable GetMessageTable() const override { return {}; }
  bool OnDraw(platform::DeviceContext*, const Rect&, const Rect&) override { return true; }
};

// The cast is unchecked. It holds because these rows are served only by
// TestControl::GetDispatchTable, so the control handed to a handler is a TestControl.
TestControl& Self(COleControl& c) { return static_cast<TestControl&>(c); }

// Rows are positional: a method fills the handler after the parameter count and leaves getter and
// setter null, while a property does the reverse. ReadyState has a getter but no setter, and the
// tests below expect a put on it to fail with an exception.
const DispatchEntry kEntries[] = {
    {kDispidReadyState, u"ReadyState", DispatchKind::Property, VarType::I4, {}, 0, nullptr,
     [](COleControl& c) { return Variant::I4(c.GetReadyState()); }, nullptr, nullptr},
    {1, u"Level", DispatchKind::Property, VarType::I2, {}, 0, nullptr,
     [](COleControl& c) { return Variant::I2(Self(c).level); },
     [](COleControl& c, const Variant& v) { Self(c).level = v.GetI2(); }, nullptr},
    {2, u"Add", DispatchKind::Method, VarType::I4,
     {{{VarType::I2, false, u"a"}, {VarType::I4, false, u"b"}}}, 2,
     [](COleControl& c, DispatchArgs& a) {
       // Counted inside the handler, so a count of zero after a failed call shows that the handler
       // was never entered.
       ++Self(c).calls;
       // The I2 value widens to 32 bits before the sum, which matches the I4 result type declared
       // in the row.
       a.SetResult(Variant::I4(a.I2(0) + a.I4(1)));
     },
     nullptr, nullptr, nullptr},
    {3, u"Swap", DispatchKind::Method, VarType::Empty,
     {{{VarType::I2, true, u"x"}, {VarType::I2, true, u"y"}}}, 2,
     [](COleControl&, DispatchArgs& a) { std::swap(a.RefI2(0), a.RefI2(1)); }, nullptr, nullptr,
     nullptr},
    {4, u"Name", DispatchKind::Method, VarType::BStr, {{{VarType::BStr, false, u"s"}}}, 1,
     [](COleControl& c, DispatchArgs& a) {
       // Kept without the exclamation mark, so a test can check the converted argument apart from
       // the result.
       Self(c).text = a.Str(0);
       a.SetResult(Variant::Str(std::u16string(a.Str(0)) + u"!"));
     },
     nullptr, nullptr, nullptr},
    // Refuses negative values with an error of its own, writing nothing back.
    {5, u"Checked", DispatchKind::Method, VarType::I2, {{{VarType::I2, true, u"v"}}}, 1,
     [](COleControl& c, DispatchArgs& a) {
       // The test comes before the count and the write, so a refused call has no effect on the
       // control or on the argument.
       if (a.RefI2(0) < 0) {
         a.Fail(kCTL_E_PERMISSIONDENIED, u"negative values are refused");
         return;
       }
       ++Self(c).calls;
       // The value written back (100) differs from the result (1), so a mix-up of the two would
       // show in the test.
       a.RefI2(0) = 100;
       a.SetResult(Variant::I2(1));
     },
     nullptr, nullptr, nullptr},
};

// The rows have static storage, so they outlive the call and are the same for every TestControl.
DispatchTable TestControl::GetDispatchTable() const { return kEntries; }

TEST(DispatchTest, NamesMatchWithoutCase) {
  TestControl c;
  EXPECT_EQ(c.GetIDOfName(u"add"), 2);
  EXPECT_EQ(c.GetIDOfName(u"LEVEL"), 1);
  // The whole name has to match; a leading part such as "Lev" finds nothing.
  EXPECT_EQ(c.GetIDOfName(u"Lev"), std::nullopt);
}

TEST(DispatchTest, MethodConvertsArgumentsAndReturnsTheDeclaredType) {
  TestControl c;
  // Neither argument has its declared type: the text "40" becomes I2 40 and the double 2.0 becomes
  // I4 2, so the sum is 42.
  std::vector<Variant> args = {Variant::Str(u"40"), Variant::R8(2.0)};
  Variant result;
  ASSERT_EQ(c.Invoke(2, kDispatchMethod, args, &result), kS_OK);
  EXPECT_EQ(result, Variant::I4(42));
}

// Every row gets a new control, so zero in both fields means that neither Add nor the Level setter
// ran for that row.
TEST(DispatchTest, FailedCallsLeaveTheControlUntouched) {
  struct Case {
    const char* what;
    DISPID id;
    std::uint16_t flags;
    std::vector<Variant> args;
    HRESULT hr;
  };
  // The overflow rows exceed the I2 maximum of 32767, with 40000 for Add and 1 << 20 (1048576) for
  // Level. In "no number" and "missing" the first argument is good and the second is not, so the
  // handler must wait until all arguments have been converted.
  const Case cases[] = {
      {"overflow", 2, kDispatchMethod, {Variant::I4(40000), Variant::I4(1)}, kDISP_E_OVERFLOW},
      {"no number", 2, kDispatchMethod, {Variant::I2(1), Variant::Str(u"x")}, kDISP_E_TYPEMISMATCH},
      {"missing", 2, kDispatchMethod, {Variant::I2(1), Variant::Missing()}, kDISP_E_PARAMNOTOPTIONAL},
      {"too few", 2, kDispatchMethod, {Variant::I2(1)}, kDISP_E_BADPARAMCOUNT},
      {"too many", 2, kDispatchMethod, {Variant::I2(1), Variant::I2(1), Variant::I2(1)}, kDISP_E_BADPARAMCOUNT},
      {"unknown", 99, kDispatchMethod, {}, kDISP_E_MEMBERNOTFOUND},
      {"method as put", 2, kDispatchPropertyPut, {Variant::I2(1)}, kDISP_E_MEMBERNOTFOUND},
      {"put overflow", 1, kDispatchPropertyPut, {Variant::I4(1 << 20)}, kDISP_E_OVERFLOW},
      {"read-only put", kDispidReadyState, kDispatchPropertyPut, {Variant::I4(4)}, kDISP_E_EXCEPTION},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    TestControl c;
    // Invoke takes a span it may modify, and the case is const, so the call works on a copy.
    std::vector<Variant> args = cs.args;
    ExceptionInfo excep;
    EXPECT_EQ(c.Invoke(cs.id, cs.flags, args, nullptr, &excep), cs.hr);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(c.level, 0);
    // Only the put on ReadyState ends this way; for the other codes the exception record is not
    // looked at.
    if (cs.hr == kDISP_E_EXCEPTION) {
      EXPECT_EQ(excep.scode, kCTL_E_SETNOTSUPPORTED);
    }
  }
}

// The checks that need no argument's value are made before any is looked
// at, and give the declared types of what is to be converted.
TEST(DispatchTest, PrepareCallChecksTheCallBeforeItsArguments) {
  struct Case {
    const char* what;
    DISPID id;
    std::uint16_t flags;
    // PrepareCall is told how many arguments there are, not what they hold.
    std::size_t count;
    HRESULT hr;
    // Expected parameter types in order; empty for the failing rows and for a get, which takes no
    // argument.
    std::vector<VarType> types;
  };
  // A method is also accepted with the get flag, but not with the put flag. A put counts the new
  // value as its one argument, so Level expects a count of 1 with type I2. Flags of 0 select no
  // kind of call, so even a known id is reported as not found.
  const Case cases[] = {
      {"method", 2, kDispatchMethod, 2, kS_OK, {VarType::I2, VarType::I4}},
      {"method by get", 2, kDispatchPropertyGet, 2, kS_OK, {VarType::I2, VarType::I4}},
      {"too few", 2, kDispatchMethod, 1, kDISP_E_BADPARAMCOUNT, {}},
      {"too many", 4, kDispatchMethod, 7, kDISP_E_BADPARAMCOUNT, {}},
      {"method as put", 2, kDispatchPropertyPut, 2, kDISP_E_MEMBERNOTFOUND, {}},
      {"unknown", 99, kDispatchMethod, 0, kDISP_E_MEMBERNOTFOUND, {}},
      {"get", 1, kDispatchPropertyGet, 0, kS_OK, {}},
      {"get with an argument", 1, kDispatchPropertyGet, 1, kDISP_E_BADPARAMCOUNT, {}},
      {"put", 1, kDispatchPropertyPut, 1, kS_OK, {VarType::I2}},
      {"put of two", 1, kDispatchPropertyPut, 2, kDISP_E_BADPARAMCOUNT, {}},
      {"read-only put", kDispidReadyState, kDispatchPropertyPut, 1, kDISP_E_EXCEPTION, {}},
      {"no kind", 1, 0, 0, kDISP_E_MEMBERNOTFOUND, {}},
  };
  const TestControl c;
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    DispatchCall call;
    ExceptionInfo excep;
    ASSERT_EQ(PrepareCall(c.GetDispatchTable(), cs.id, cs.flags, cs.count, &call, &excep), cs.hr);
    if (cs.hr == kDISP_E_EXCEPTION) {
      EXPECT_EQ(excep.scode, kCTL_E_SETNOTSUPPORTED);
    }
    // After a failure only the code is checked, plus the exception record where there is one;
    // nothing is asserted about the contents of call.
    if (cs.hr != kS_OK) continue;
    // This has to stop the test on a mismatch, because the loop below indexes call.params up to
    // the expected number of types.
    ASSERT_EQ(call.count, cs.count);
    for (std::size_t i = 0; i < cs.types.size(); ++i) EXPECT_EQ(call.params[i].type, cs.types[i]) << i;
  }
}

TEST(DispatchTest, PropertyGetAndPut) {
  TestControl c;
  // Text goes in and I2 comes out: the setter receives the value already converted to the declared
  // type of Level.
  std::vector<Variant> value = {Variant::Str(u"-3")};
  ASSERT_EQ(c.Invoke(1, kDispatchPropertyPut, value, nullptr), kS_OK);
  Variant result;
  ASSERT_EQ(c.Invoke(1, kDispatchPropertyGet, {}, &result), kS_OK);
  EXPECT_EQ(result, Variant::I2(-3));
  // Script hosts read properties with the method flag as well.
  ASSERT_EQ(c.Invoke(1, kDispatchMethod | kDispatchPropertyGet, {}, &result), kS_OK);
  EXPECT_EQ(result, Variant::I2(-3));
}

TEST(DispatchTest, ByReferenceArgumentsAreWrittenBack) {
  TestControl c;
  std::int16_t x = 1;
  Variant y = Variant::I4(2);  // a script variable: converted in, written back as I2
  // One reference points at a plain 16-bit integer and the other at a Variant, so a single call
  // covers both forms. Both variables must outlive the call, which writes through them.
  std::vector<Variant> args = {Variant::RefI2(&x), Variant::RefVariant(&y)};
  ASSERT_EQ(c.Invoke(3, kDispatchMethod, args, nullptr), kS_OK);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, Variant::I2(1));

  // By-value arguments are accepted for a by-reference parameter; nothing is written.
  std::vector<Variant> values = {Variant::I2(5), Variant::I2(6)};
  ASSERT_EQ(c.Invoke(3, kDispatchMethod, values, nullptr), kS_OK);
  // The handler did swap its two values, but the caller's first argument is still 5, not 6.
  EXPECT_EQ(values[0], Variant::I2(5));
}

TEST(DispatchTest, AHandlerMayRefuseWithAnAutomationError) {
  TestControl c;
  std::int16_t value = -1;
  std::vector<Variant> args = {Variant::RefI2(&value)};
  // A marker value: finding 7 again after the refusal proves that the result was not touched.
  Variant result = Variant::I2(7);
  ExceptionInfo excep;
  EXPECT_EQ(c.Invoke(5, kDispatchMethod, args, &result, &excep), kDISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, kCTL_E_PERMISSIONDENIED);
  EXPECT_EQ(excep.description, u"negative values are refused");
  EXPECT_EQ(value, -1) << "a refused call writes nothing back";
  EXPECT_EQ(result, Variant::I2(7));
  EXPECT_EQ(c.calls, 0);

  value = 3;
  // The same variables serve again with a value the handler accepts, so the reference now becomes
  // 100 and the result 1.
  ASSERT_EQ(c.Invoke(5, kDispatchMethod, args, &result, &excep), kS_OK);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(result, Variant::I2(1));
}

TEST(DispatchTest, StringsInAndOut) {
  TestControl c;
  std::vector<Variant> args = {Variant::I4(12)};
  Variant result;
  ASSERT_EQ(c.Invoke(4, kDispatchMethod, args, &result), kS_OK);
  // The I4 12 reaches the handler as the text "12", and the handler appends the mark.
  EXPECT_EQ(result, Variant::Str(u"12!"));
  EXPECT_EQ(c.text, u"12");
}

}  // namespace
}  // namespace orvane
