// The automation contract as a host meets it: every member by name and by
// DISPID with its types, argument conversion failures, the read-only
// ReadyState, the events and the mouse messages that fire them.

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/hosted_control.h"

namespace orvane {
namespace {

using Host = testing::HostedControl;

// A parameter as the contract declares it. The reference flag stands apart from the type, so an
// in/out short is I2 with byRef set, and the table test compares the two separately.
struct Param {
  VarType type;
  bool byRef;
};

// A row of the contract. The property flag decides whether a test expects a property or a method
// and which dispatch flag it invokes with. Property rows leave params empty, since their put value
// is described by type alone.
struct Member {
  DISPID dispid;
  const char16_t* name;
  bool property;
  VarType type;  // property type, or method result (Empty: none)
  std::vector<Param> params;
};

// Shorthands that keep the contract rows readable. kRefI2 is the sole by-reference form, used by
// the three methods that hand back a pair of coordinates.
const Param kI2{VarType::I2, false}, kI4{VarType::I4, false}, kRefI2{VarType::I2, true},
    kBStr{VarType::BStr, false};

// _DOrvane as hosts have it compiled in.
const std::vector<Member> kContract = {
    {-525, u"ReadyState", true, VarType::I4, {}},
    {1, u"ZoomLevel", true, VarType::I2, {}},
    {2, u"xCenter", true, VarType::I2, {}},
    {3, u"yCenter", true, VarType::I2, {}},
    {4, u"DrawStatics", true, VarType::Bool, {}},
    {5, u"MapFile", true, VarType::I2, {}},
    {6, u"ZoomIn", false, VarType::Empty, {}},
    {7, u"ZoomOut", false, VarType::Empty, {}},
    {8, u"SetCenter", false, VarType::Empty, {kI2, kI2}},
    {9, u"Scroll", false, VarType::Empty, {kI2, kI2}},
    {10, u"CtrlToMap", false, VarType::Empty, {kRefI2, kRefI2}},
    {11, u"MapToCtrl", false, VarType::Empty, {kRefI2, kRefI2}},
    {12, u"GetCenter", false, VarType::Empty, {kRefI2, kRefI2}},
    {13, u"CtrlToMapX", false, VarType::I2, {kI2}},
    {14, u"CtrlToMapY", false, VarType::I2, {kI2}},
    {15, u"MapToCtrlX", false, VarType::I2, {kI2}},
    {16, u"MapToCtrlY", false, VarType::I2, {kI2}},
    {17, u"GetMapHeight", false, VarType::I2, {kI2, kI2}},
    {18, u"AddDrawObject", false, VarType::I4, {kI2, kI2, kI2, kI2, kI4}},
    {19, u"RemoveDrawObject", false, VarType::Bool, {kI2, kI2, kI2, kI2, kI4}},
    {20, u"RemoveDrawObjectAt", false, VarType::Bool, {kI4}},
    {21, u"RemoveDrawObjects", false, VarType::Empty, {}},
    {22, u"AddDrawRect", false, VarType::I4, {kI2, kI2, kI2, kI2, kI2, kI4}},
    {23, u"RemoveDrawRects", false, VarType::Empty, {}},
    {24, u"RemoveDrawRectAt", false, VarType::Bool, {kI4}},
    {25, u"RemoveDrawRect", false, VarType::Bool, {kI2, kI2, kI2, kI2, kI2, kI4}},
    {26, u"SetClientPath", false, VarType::Empty, {kBStr}},
    {27, u"GetCenterBlock", false, VarType::I4, {}},
    {28, u"SetCustomMulPath", false, VarType::Bool, {kI2, kBStr}},
    {29, u"GetCustomMulPath", false, VarType::BStr, {kI2}},
};

// Folds a to z only and works on its own copy, which is enough because the contract's names are
// plain ASCII: "xCenter" becomes "XCENTER".
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// Compares the control's table with the contract row by row, so a table with the right members in
// another order fails too. ReadyState takes row 0, which is what puts DISPID 1 at index 1.
TEST(OrvaneDispatchTest, TheTableIsTheContract) {
  Host h;
  const DispatchTable table = h.ctrl().GetDispatchTable();
  // Fatal on mismatch, because the loop below indexes the table by the contract's length.
  ASSERT_EQ(table.size(), kContract.size());
  for (std::size_t i = 0; i < kContract.size(); ++i) {
    const Member& m = kContract[i];
    // The name is narrowed one character at a time, which loses nothing for ASCII. The trace then
    // tells which member a failure belongs to.
    SCOPED_TRACE(std::string(m.name, m.name + std::char_traits<char16_t>::length(m.name)));
    const DispatchEntry& e = table[i];  // DISPIDs 1 to 29 are the rows' positions
    EXPECT_EQ(e.dispid, m.dispid);
    // Wrapping one side in a string compares the characters; two bare pointers would compare
    // addresses.
    EXPECT_EQ(std::u16string(e.name), m.name);
    EXPECT_EQ(e.kind, m.property ? DispatchKind::Property : DispatchKind::Method);
    EXPECT_EQ(e.type, m.type);
    // Fatal as well: the inner loop reads the entry's parameters up to the contract's count.
    ASSERT_EQ(e.paramCount, static_cast<int>(m.params.size()));
    for (std::size_t p = 0; p < m.params.size(); ++p) {
      EXPECT_EQ(e.params[p].type, m.params[p].type);
      EXPECT_EQ(e.params[p].byRef, m.params[p].byRef);
    }
    EXPECT_EQ(h.ctrl().GetIDOfName(m.name), m.dispid);
    // Hosts may spell a member in any case, so the upper-cased name has to find the same DISPID.
    EXPECT_EQ(h.ctrl().GetIDOfName(Upper(m.name)), m.dispid);
  }
}

// Every member answers its DISPID with the declared result type.
TEST(OrvaneDispatchTest, EveryDispidIsReachableWithItsTypes) {
  for (const Member& m : kContract) {
    SCOPED_TRACE(std::string(m.name, m.name + std::char_traits<char16_t>::length(m.name)));
    // A new control for every member, so that a setter or a SetCenter call cannot influence the
    // members tested after it.
    Host h;
    // Starts as an error value so that a method without a result must really clear it. A result
    // left alone would keep the error type and fail the comparison with Empty.
    Variant result = Variant::Error(kE_FAIL);
    if (m.property) {
      ASSERT_EQ(h.container.Invoke(m.dispid, kDispatchPropertyGet, {}, &result), kS_OK);
      EXPECT_EQ(result.type(), m.type);
      // ReadyState refuses a put, which ReadyStateCannotBePut covers. The other properties get
      // back the value just read, so its type and range are known to be acceptable.
      if (m.dispid != kDispidReadyState) {
        EXPECT_EQ(h.container.Invoke(m.dispid, kDispatchPropertyPut, {result}), kS_OK);
      }
      continue;
    }
    // Backing storage for by-reference arguments. Two slots are enough because the methods with
    // references in the contract take exactly two parameters, both by reference.
    std::int16_t refs[2] = {1, 1};
    std::vector<Variant> args;
    for (const Param& p : m.params) {
      if (p.byRef) {
        // The argument count before the push is the index of this parameter, so the first
        // reference points at refs[0] and the second at refs[1].
        args.push_back(Variant::RefI2(&refs[args.size()]));
      } else if (p.type == VarType::I2) {
        args.push_back(Variant::I2(1));
      } else if (p.type == VarType::I4) {
        args.push_back(Variant::I4(0));
      } else {
        // What remains is BStr, the only other parameter type in the contract.
        args.push_back(Variant::Str(u""));
      }
    }
    ASSERT_EQ(h.container.Invoke(m.dispid, kDispatchMethod, args, &result), kS_OK);
    EXPECT_EQ(result.type(), m.type);
  }
}

// Makes the same call by number on one control and by name on another, then requires equal
// results, equal stored objects and equal pictures.
TEST(OrvaneDispatchTest, Dispid18IsAddDrawObject) {
  Host byId, byName;
  const std::vector<Variant> args = {Variant::I2(10), Variant::I2(20), Variant::I2(1),
                                     Variant::I2(3), Variant::I4(255)};
  // Settling both controls first lets the repaint count and the modified flag below reflect the
  // one call.
  byId.Settle();
  byName.Settle();
  Variant r1, r2;
  ASSERT_EQ(byId.container.Invoke(18, kDispatchMethod, args, &r1), kS_OK);
  ASSERT_EQ(byName.container.Call(u"AddDrawObject", args, &r2), kS_OK);
  // The first object added is reported as index 0, which is also where it is found in
  // drawObjects().
  EXPECT_EQ(r1, Variant::I4(0));
  EXPECT_EQ(r1, r2);
  for (Host* h : {&byId, &byName}) {
    ASSERT_EQ(h->ctrl().drawObjects().size(), 1u);
    // The five arguments arrive in declared order: x, y, type, size, colour. A swapped pair would
    // show here because the values 10, 20, 1, 3 and 255 all differ.
    const CDrawObject& o = *h->ctrl().drawObjects()[0];
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 20);
    EXPECT_EQ(o.type, 1);
    EXPECT_EQ(o.size, 3);
    EXPECT_EQ(o.color, 255);
    EXPECT_EQ(h->container.repaintRequests(), 1);
    EXPECT_TRUE(h->ctrl().IsModified());
  }
  // The pictures are compared after the repaint counts have been read, so painting cannot disturb
  // those checks.
  EXPECT_EQ(byId.container.PaintToMemory().bgr(), byName.container.PaintToMemory().bgr());
}

// Arguments have to convert as a whole before the member runs. Several cases put a good argument
// ahead of the bad one, so a control that acted on the first value before looking at the second
// would be caught.
TEST(OrvaneDispatchTest, FailedConversionsLeaveTheControlUntouched) {
  // A valid target for the first reference of GetCenter, which leaves the second reference as the
  // cause of that case's failure.
  std::int16_t unused = 0;
  // Passed by reference in one case, so it must outlive the table, and it is checked after every
  // case to show that a failed call writes nothing back.
  Variant notANumber = Variant::Str(u"x");
  struct Case {
    const char* what;
    DISPID dispid;
    std::uint16_t flags;
    std::vector<Variant> args;
    HRESULT hr;
  };
  // The overflow cases pass numbers that are readable but too large: 40000 is above the 16-bit
  // limit of 32767, and 1e10 is above the 32-bit limit of 2147483647. Text such as "12x" is a type
  // mismatch instead, even though it begins with digits. A missing value and a short argument list
  // also have separate codes.
  const Case cases[] = {
      {"text that is no number", 2, kDispatchPropertyPut, {Variant::Str(u"abc")}, kDISP_E_TYPEMISMATCH},
      {"zoom beyond 16 bits", 1, kDispatchPropertyPut, {Variant::I4(40000)}, kDISP_E_OVERFLOW},
      {"missing property value", 2, kDispatchPropertyPut, {Variant::Missing()}, kDISP_E_PARAMNOTOPTIONAL},
      {"x beyond 16 bits", 8, kDispatchMethod, {Variant::I4(40000), Variant::I2(1)}, kDISP_E_OVERFLOW},
      {"y that is no number", 8, kDispatchMethod, {Variant::I2(1), Variant::Str(u"12x")}, kDISP_E_TYPEMISMATCH},
      {"colour missing", 18, kDispatchMethod,
       {Variant::I2(1), Variant::I2(1), Variant::I2(1), Variant::I2(1), Variant::Missing()},
       kDISP_E_PARAMNOTOPTIONAL},
      {"one argument short", 18, kDispatchMethod,
       {Variant::I2(1), Variant::I2(1), Variant::I2(1), Variant::I2(1)}, kDISP_E_BADPARAMCOUNT},
      {"colour beyond 32 bits", 22, kDispatchMethod,
       {Variant::I2(1), Variant::I2(1), Variant::I2(1), Variant::I2(1), Variant::I2(0), Variant::R8(1e10)},
       kDISP_E_OVERFLOW},
      {"reference to text", 12, kDispatchMethod,
       {Variant::RefI2(&unused), Variant::RefVariant(&notANumber)}, kDISP_E_TYPEMISMATCH},
      {"put to a method", 6, kDispatchPropertyPut, {Variant::I2(1)}, kDISP_E_MEMBERNOTFOUND},
      {"no such member", 30, kDispatchMethod, {}, kDISP_E_MEMBERNOTFOUND},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Host h;
    h.Settle();
    // No result is requested here; the returned code alone tells the failures apart.
    EXPECT_EQ(h.container.Invoke(cs.dispid, cs.flags, cs.args), cs.hr);
    EXPECT_EQ(h.container.repaintRequests(), 0);
    EXPECT_FALSE(h.ctrl().IsModified());
    EXPECT_TRUE(h.ctrl().frameValid());
    // 3584 is the centre a new control starts with, half of the 7168-wide map, so the refused
    // 40000 left no truncated value behind.
    EXPECT_EQ(h.ctrl().GetXCenter(), 3584);
    EXPECT_EQ(h.ctrl().GetZoomLevel(), 0);
    EXPECT_TRUE(h.ctrl().drawObjects().empty());
    EXPECT_TRUE(h.ctrl().drawRects().empty());
    EXPECT_EQ(notANumber, Variant::Str(u"x"));
  }
  Host h;
  // An unknown name fails at the lookup and gives a different code from an unknown DISPID such as
  // 30 above.
  EXPECT_EQ(h.container.Call(u"Zoom"), kDISP_E_UNKNOWNNAME);
}

TEST(OrvaneDispatchTest, ScriptValuesConvertAndReferencesAreWrittenBack) {
  Host h;
  // A script passes text and reals; each becomes the declared 16-bit value.
  ASSERT_EQ(h.container.Call(u"setcenter", {Variant::Str(u"1000"), Variant::R8(800.4)}), kS_OK);
  // The lower-case name was found, the text "1000" was parsed and the real 800.4 was rounded to
  // 800.
  EXPECT_EQ(h.ctrl().GetXCenter(), 1000);
  EXPECT_EQ(h.ctrl().GetYCenter(), 800);
  // Script variables come by reference as variants and come back as VT_I2.
  Variant x = Variant::I4(0), y = Variant::Str(u"0");
  // Both variables hold something that converts to a short, an I4 and the text "0". The text "x"
  // in the same place is refused in the test above.
  ASSERT_EQ(h.container.Call(u"GetCenter", {Variant::RefVariant(&x), Variant::RefVariant(&y)}), kS_OK);
  // The variables change type as well as value: neither was an I2 before the call.
  EXPECT_EQ(x, Variant::I2(1000));
  EXPECT_EQ(y, Variant::I2(800));
}

// The put passes a well-formed I4, so the refusal comes from the member itself and not from
// argument conversion.
TEST(OrvaneDispatchTest, ReadyStateCannotBePut) {
  Host h;
  h.Settle();
  ExceptionInfo excep;
  // Invoke returns only the general exception code; the actual reason travels in the exception
  // record, so both are checked.
  EXPECT_EQ(h.container.Invoke(kDispidReadyState, kDispatchPropertyPut, {Variant::I4(4)}, nullptr, &excep),
            kDISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, kCTL_E_SETNOTSUPPORTED);
  Variant v;
  ASSERT_EQ(h.container.Get(u"ReadyState", &v), kS_OK);
  // Still 1, not the 4 that was put.
  EXPECT_EQ(v, Variant::I4(1));
  EXPECT_EQ(h.container.repaintRequests(), 0);
  EXPECT_FALSE(h.ctrl().IsModified());
}

// The ready state change is the only stock event and has no parameters. The three mouse events
// share one signature: button and shift as shorts, then x and y as 32-bit values.
TEST(OrvaneEventsTest, TheEventTable) {
  Host h;
  const EventTable events = h.ctrl().GetEventTable();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].dispid, kDispidReadyStateChange);
  EXPECT_TRUE(events[0].stock);
  EXPECT_EQ(events[0].paramCount, 0);
  // In table order after the stock event, hence the i + 1 in the loop.
  const DISPID mouse[] = {kDispidMouseDown, kDispidMouseMove, kDispidMouseUp};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i + 1].dispid, mouse[i]);
    EXPECT_FALSE(events[i + 1].stock);  // fired only by the control's own handlers
    ASSERT_EQ(events[i + 1].paramCount, 4);
    EXPECT_EQ(events[i + 1].params,
              (std::array<VarType, 4>{VarType::I2, VarType::I2, VarType::I4, VarType::I4}));
  }
}

// A mouse message to send. The coordinates are full ints, so a test can go past 16 bits.
struct Message {
  std::uint32_t message;
  std::uint32_t keys;
  int x, y;
};

// A fired mouse event, with its fields in the order of the event's arguments so that Send can fill
// it by position.
struct Fired {
  DISPID dispid;
  std::int16_t button, shift;
  std::int32_t x, y;
};

// Sends `messages` to a new control and returns the events fired.
std::vector<Fired> Send(const std::vector<Message>& messages) {
  Host h;
  for (const Message& m : messages) h.container.SendMouseMessage(m.message, m.keys, m.x, m.y);
  std::vector<Fired> fired;
  for (const RecordedEvent& e : h.container.events()) {
    // Send returns a value, and gtest's ASSERT macros work only in functions returning void, so
    // these checks are EXPECTs.
    EXPECT_EQ(e.args.size(), 4u);
    EXPECT_EQ(e.args[0].type(), VarType::I2);
    EXPECT_EQ(e.args[1].type(), VarType::I2);
    EXPECT_EQ(e.args[2].type(), VarType::I4);
    EXPECT_EQ(e.args[3].type(), VarType::I4);
    fired.push_back({e.dispid, e.args[0].GetI2(), e.args[1].GetI2(), e.args[2].GetI4(), e.args[3].GetI4()});
  }
  return fired;
}

// Compares every field, so a case fails on a wrong modifier or coordinate as well as on a wrong
// event.
bool operator==(const Fired& a, const Fired& b) {
  return a.dispid == b.dispid && a.button == b.button && a.shift == b.shift && a.x == b.x && a.y == b.y;
}

// Each case gives the messages sent to a new control and the exact events expected, in order. An
// empty list means that the messages fire nothing.
TEST(OrvaneEventsTest, MouseMessagesBecomeEvents) {
  const DISPID down = kDispidMouseDown, move = kDispidMouseMove, up = kDispidMouseUp;
  struct Case {
    const char* what;
    std::vector<Message> messages;
    std::vector<Fired> fired;
  };
  // For a press or release the button comes from the message: "shift and control" has no button in
  // its keys and still reports 1. For a move it is built from the keys held: left 1, right 2,
  // middle 16, so left and right give 3. Shift reports 4 and control adds nothing. A move fires
  // only if its position differs from that of the last move, whatever the keys. Presses do not
  // record a position, so a move to (9, 9) after a press there still fires. The y of -70000 shows
  // that coordinates are not cut to 16 bits.
  const Case cases[] = {
      {"first move at the origin", {{kWmMouseMove, 0, 0, 0}}, {{move, 0, 0, 0, 0}}},
      {"two moves at one point",
       {{kWmMouseMove, 0, 5, 6}, {kWmMouseMove, kMkLButton, 5, 6}}, {{move, 0, 0, 5, 6}}},
      {"moves to a new x, then a new y",
       {{kWmMouseMove, 0, 5, 6}, {kWmMouseMove, 0, 7, 6}, {kWmMouseMove, 0, 7, 8}},
       {{move, 0, 0, 5, 6}, {move, 0, 0, 7, 6}, {move, 0, 0, 7, 8}}},
      {"click at the last position",
       {{kWmMouseMove, 0, 5, 6}, {kWmLButtonDown, kMkLButton, 5, 6}, {kWmLButtonUp, 0, 5, 6},
        {kWmMouseMove, 0, 5, 6}},
       {{move, 0, 0, 5, 6}, {down, 1, 0, 5, 6}, {up, 1, 0, 5, 6}}},
      {"click elsewhere does not record a position",
       {{kWmLButtonDown, kMkLButton, 9, 9}, {kWmMouseMove, kMkLButton, 9, 9}},
       {{down, 1, 0, 9, 9}, {move, 1, 0, 9, 9}}},
      {"left press with shift", {{kWmLButtonDown, kMkLButton | kMkShift, 1, 2}}, {{down, 1, 4, 1, 2}}},
      {"left press with control", {{kWmLButtonDown, kMkLButton | kMkControl, 1, 2}}, {{down, 1, 0, 1, 2}}},
      {"shift and control", {{kWmLButtonDown, kMkShift | kMkControl, 1, 2}}, {{down, 1, 4, 1, 2}}},
      {"right press", {{kWmRButtonDown, kMkRButton, 3, 4}}, {{down, 2, 0, 3, 4}}},
      {"right release", {{kWmRButtonUp, 0, 3, 4}}, {{up, 2, 0, 3, 4}}},
      {"left release with shift", {{kWmLButtonUp, kMkShift, 3, 4}}, {{up, 1, 4, 3, 4}}},
      {"move with the middle button", {{kWmMouseMove, kMkMButton, 1, 1}}, {{move, 16, 0, 1, 1}}},
      {"move with left and right", {{kWmMouseMove, kMkLButton | kMkRButton, 1, 1}}, {{move, 3, 0, 1, 1}}},
      {"move with control and shift",
       {{kWmMouseMove, kMkLButton | kMkControl | kMkShift, 1, 1}}, {{move, 1, 4, 1, 1}}},
      {"negative coordinates", {{kWmMouseMove, 0, -3, -70000}}, {{move, 0, 0, -3, -70000}}},
      {"middle click", {{kWmMButtonDown, kMkMButton, 1, 1}, {kWmMButtonUp, 0, 1, 1}}, {}},
      {"double clicks", {{kWmLButtonDblClk, kMkLButton, 1, 1}, {kWmRButtonDblClk, kMkRButton, 1, 1}}, {}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    const std::vector<Fired> fired = Send(cs.messages);
    // Fatal, so the loop below never indexes past the shorter list.
    ASSERT_EQ(fired.size(), cs.fired.size());
    for (std::size_t i = 0; i < fired.size(); ++i) EXPECT_TRUE(fired[i] == cs.fired[i]) << "event " << i;
  }
}

// The framework's own reaction follows each event; a repeated move reaches
// neither; messages the control leaves alone go to the framework only.
TEST(OrvaneEventsTest, TheDefaultHandlerRunsAfterTheEvent) {
  Host h;
  // Holds, for each event, how many messages the framework's default handling had already received
  // when the sink was called.
  std::vector<std::size_t> defaultsSeenBySink;
  h.container.SetEventHandler([&](DISPID, std::span<const Variant>) {
    defaultsSeenBySink.push_back(h.container.defaultMouseMessages().size());
  });
  // Sent at one point, so the second move is a repeat. The middle press is there because it fires
  // no event and yet must reach the framework.
  const std::uint32_t sent[] = {kWmMouseMove, kWmMouseMove, kWmLButtonDown, kWmLButtonUp,
                                kWmRButtonDown, kWmRButtonUp, kWmMButtonDown};
  for (std::uint32_t m : sent) h.container.SendMouseMessage(m, 0, 4, 4);
  // Seven messages give five events. The first sees 0 defaults, and each later one sees exactly
  // those of the events before it. Had the default run first, the list would start at 1.
  EXPECT_EQ(defaultsSeenBySink, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // Six entries: the five messages that fired plus the middle press. The repeated move is absent.
  EXPECT_EQ(h.container.defaultMouseMessages(),
            (std::vector<std::uint32_t>{kWmMouseMove, kWmLButtonDown, kWmLButtonUp, kWmRButtonDown,
                                        kWmRButtonUp, kWmMButtonDown}));
}

// A sink that calls back into the control sees the position already
// recorded: the same move sent again from inside the handler fires nothing.
TEST(OrvaneEventsTest, ASinkMayCallBackIntoTheControl) {
  Host h;
  int moves = 0;
  Variant column;
  h.container.SetEventHandler([&](DISPID id, std::span<const Variant> args) {
    // The nested call below belongs to moves only; other events would not carry a position to
    // repeat.
    if (id != kDispidMouseMove) return;
    ++moves;
    // Re-enters the control with the position being reported. If the position were recorded only
    // after the event, this would call itself without end.
    h.container.SendMouseMessage(kWmMouseMove, 0, args[2].GetI4(), args[3].GetI4());
    // An automation call from inside the event must work too, and its result is kept for the check
    // after the send.
    ASSERT_EQ(h.container.Call(u"CtrlToMapX", {Variant::I2(static_cast<std::int16_t>(args[2].GetI4()))}, &column),
              kS_OK);
  });
  h.container.SendMouseMessage(kWmMouseMove, 0, 320, 240);
  EXPECT_EQ(moves, 1);
  // Client x 320 falls on the map column 3584, which is the centre of a new control.
  EXPECT_EQ(column, Variant::I2(3584));
}

}  // namespace
}  // namespace orvane
