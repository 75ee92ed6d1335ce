// The automation contract of the control: the dispatch table of _DOrvane,
// the event table of _DOrvaneEvents and the message table. DISPIDs 1 to 29
// are the positions of the rows; hosts have them compiled in.

#include "mapcontrol/host/orvane_ctrl.h"

namespace orvane {
namespace {

// The cast is unchecked. It holds because the tables below are handed out only by COrvaneCtrl's
// own getters, so the control passed to a handler is one; using a row with another control class
// would be undefined behaviour.
COrvaneCtrl& Ctrl(COleControl& c) { return static_cast<COrvaneCtrl&>(c); }

// The index an overlay add returned; an add for which memory ran out
// answers E_OUTOFMEMORY, as the host's own allocations would.
void SetIndexResult(DispatchArgs& a, std::int32_t index) {
  // Tested first, or the marker for exhausted memory would reach the host as if it were an index.
  if (index == kOverlayOutOfMemory) {
    a.FailWith(kE_OUTOFMEMORY);
  } else {
    // This includes -1, the answer to a refused add: the call itself succeeds, and the host has to
    // look at the result.
    a.SetResult(Variant::I4(index));
  }
}

// These helpers describe a parameter in a table row; the a.I2(0) in a handler is a member of
// DispatchArgs and has nothing to do with them. The bool marks a parameter passed by reference,
// which the host must supply as a variable for the handler to write to.
constexpr DispatchParam I2(const char16_t* name) { return {VarType::I2, false, name}; }
constexpr DispatchParam I4(const char16_t* name) { return {VarType::I4, false, name}; }
constexpr DispatchParam RefI2(const char16_t* name) { return {VarType::I2, true, name}; }
constexpr DispatchParam BStr(const char16_t* name) { return {VarType::BStr, false, name}; }

// A property has no parameters and no method handler. A null put leaves it without a setter, as
// for ReadyState.
constexpr DispatchEntry Property(DISPID id, const char16_t* name, VarType type, GetHandler get,
                                 PutHandler put, const char16_t* help) {
  return {id, name, DispatchKind::Property, type, {}, 0, nullptr, get, put, help};
}

// The parameter array has a fixed length and its unused places stay empty, so count says how many
// are real. The compiler does not compare the two: a parameter added to a row needs its count
// raised by hand.
constexpr DispatchEntry Method(DISPID id, const char16_t* name, VarType result,
                               std::array<DispatchParam, kMaxDispatchParams> params, int count,
                               MethodHandler handler, const char16_t* help) {
  return {id, name, DispatchKind::Method, result, params, count, handler, nullptr, nullptr, help};
}

// ReadyState takes row 0 under its own id, so the row at index n carries DISPID n from 1 to 29. A
// new member therefore belongs at the end; one put in the middle would break that match. The
// handlers capture nothing and work only on the control and arguments they are given. Property
// setters report nothing back: a host that sets MapFile to 4 gets success and sees the refusal
// only by reading the property again.
const DispatchEntry kDispatchTable[] = {
    Property(kDispidReadyState, u"ReadyState", VarType::I4,
             [](COleControl& c) { return Variant::I4(c.GetReadyState()); }, nullptr,
             u"The control's ready state"),
    Property(1, u"ZoomLevel", VarType::I2,
             [](COleControl& c) { return Variant::I2(Ctrl(c).GetZoomLevel()); },
             [](COleControl& c, const Variant& v) { Ctrl(c).SetZoomLevel(v.GetI2()); },
             u"Zoom level, -4 to 8"),
    Property(2, u"xCenter", VarType::I2,
             [](COleControl& c) { return Variant::I2(Ctrl(c).GetXCenter()); },
             [](COleControl& c, const Variant& v) { Ctrl(c).SetXCenter(v.GetI2()); },
             u"Map column shown at the centre"),
    Property(3, u"yCenter", VarType::I2,
             [](COleControl& c) { return Variant::I2(Ctrl(c).GetYCenter()); },
             [](COleControl& c, const Variant& v) { Ctrl(c).SetYCenter(v.GetI2()); },
             u"Map row shown at the centre"),
    Property(4, u"DrawStatics", VarType::Bool,
             [](COleControl& c) { return Variant::Bool(Ctrl(c).GetDrawStatics()); },
             [](COleControl& c, const Variant& v) { Ctrl(c).SetDrawStatics(v.GetBool()); },
             u"Whether static objects are drawn"),
    Property(5, u"MapFile", VarType::I2,
             [](COleControl& c) { return Variant::I2(Ctrl(c).GetMapFile()); },
             [](COleControl& c, const Variant& v) { Ctrl(c).SetMapFile(v.GetI2()); },
             u"Map number, 0 to 3"),
    Method(6, u"ZoomIn", VarType::Empty, {}, 0,
           [](COleControl& c, DispatchArgs&) { Ctrl(c).ZoomIn(); }, u"Zooms in one level"),
    Method(7, u"ZoomOut", VarType::Empty, {}, 0,
           [](COleControl& c, DispatchArgs&) { Ctrl(c).ZoomOut(); }, u"Zooms out one level"),
    Method(8, u"SetCenter", VarType::Empty, {I2(u"x"), I2(u"y")}, 2,
           [](COleControl& c, DispatchArgs& a) { Ctrl(c).SetCenter(a.I2(0), a.I2(1)); },
           u"Centres the view on a cell"),
    Method(9, u"Scroll", VarType::Empty, {I2(u"direction"), I2(u"distance")}, 2,
           [](COleControl& c, DispatchArgs& a) { Ctrl(c).Scroll(a.I2(0), a.I2(1)); },
           u"Moves the centre; direction 0 is up, then clockwise"),
    Method(10, u"CtrlToMap", VarType::Empty, {RefI2(u"x"), RefI2(u"y")}, 2,
           [](COleControl& c, DispatchArgs& a) { Ctrl(c).CtrlToMap(a.RefI2(0), a.RefI2(1)); },
           u"Converts a control pixel to a map cell"),
    Method(11, u"MapToCtrl", VarType::Empty, {RefI2(u"x"), RefI2(u"y")}, 2,
           [](COleControl& c, DispatchArgs& a) { Ctrl(c).MapToCtrl(a.RefI2(0), a.RefI2(1)); },
           u"Converts a map cell to a control pixel"),
    Method(12, u"GetCenter", VarType::Empty, {RefI2(u"x"), RefI2(u"y")}, 2,
           [](COleControl& c, DispatchArgs& a) { Ctrl(c).GetCenter(a.RefI2(0), a.RefI2(1)); },
           u"Returns the centre cell"),
    Method(13, u"CtrlToMapX", VarType::I2, {I2(u"x")}, 1,
           [](COleControl& c, DispatchArgs& a) { a.SetResult(Variant::I2(Ctrl(c).CtrlToMapX(a.I2(0)))); },
           u"Map column of a control pixel column"),
    Method(14, u"CtrlToMapY", VarType::I2, {I2(u"y")}, 1,
           [](COleControl& c, DispatchArgs& a) { a.SetResult(Variant::I2(Ctrl(c).CtrlToMapY(a.I2(0)))); },
           u"Map row of a control pixel row"),
    Method(15, u"MapToCtrlX", VarType::I2, {I2(u"x")}, 1,
           [](COleControl& c, DispatchArgs& a) { a.SetResult(Variant::I2(Ctrl(c).MapToCtrlX(a.I2(0)))); },
           u"Control pixel column of a map column"),
    Method(16, u"MapToCtrlY", VarType::I2, {I2(u"y")}, 1,
           [](COleControl& c, DispatchArgs& a) { a.SetResult(Variant::I2(Ctrl(c).MapToCtrlY(a.I2(0)))); },
           u"Control pixel row of a map row"),
    Method(17, u"GetMapHeight", VarType::I2, {I2(u"x"), I2(u"y")}, 2,
           [](COleControl& c, DispatchArgs& a) {
             // A map file that does not open gives 0, which a host cannot tell from a cell at
             // altitude 0.
             a.SetResult(Variant::I2(Ctrl(c).GetMapHeight(a.I2(0), a.I2(1))));
           },
           u"Terrain altitude of a cell"),
    Method(18, u"AddDrawObject", VarType::I4,
           {I2(u"x"), I2(u"y"), I2(u"type"), I2(u"size"), I4(u"color")}, 5,
           [](COleControl& c, DispatchArgs& a) {
             // Goes through SetIndexResult because an add can run out of memory. The index is a
             // position and not a lasting handle: with 1,000,000 markers, removing one makes the
             // next add return 999999, a number already given out before.
             SetIndexResult(a, Ctrl(c).AddDrawObject(a.I2(0), a.I2(1), a.I2(2), a.I2(3), a.I4(4)));
           },
           u"Adds a marker; returns its index or -1"),
    Method(19, u"RemoveDrawObject", VarType::Bool,
           {I2(u"x"), I2(u"y"), I2(u"type"), I2(u"size"), I4(u"color")}, 5,
           [](COleControl& c, DispatchArgs& a) {
             // The list accepts equal markers, and one call takes out one of them, so a host that
             // added the same marker twice has to remove it twice.
             a.SetResult(Variant::Bool(Ctrl(c).RemoveDrawObject(a.I2(0), a.I2(1), a.I2(2), a.I2(3), a.I4(4))));
           },
           u"Removes the first marker with these values"),
    Method(20, u"RemoveDrawObjectAt", VarType::Bool, {I4(u"index")}, 1,
           [](COleControl& c, DispatchArgs& a) {
             // An index such as -1 is no error: the call succeeds and leaves the list and the
             // image as they were.
             a.SetResult(Variant::Bool(Ctrl(c).RemoveDrawObjectAt(a.I4(0))));
           },
           u"Removes the marker at an index"),
    Method(21, u"RemoveDrawObjects", VarType::Empty, {}, 0,
           [](COleControl& c, DispatchArgs&) { Ctrl(c).RemoveDrawObjects(); },
           u"Removes every marker"),
    Method(22, u"AddDrawRect", VarType::I4,
           {I2(u"xleft"), I2(u"ytop"), I2(u"width"), I2(u"height"), I2(u"mode"), I4(u"color")}, 6,
           [](COleControl& c, DispatchArgs& a) {
             // Six parameters are the most that a row here has, so kMaxDispatchParams cannot be
             // less than six.
             SetIndexResult(a, Ctrl(c).AddDrawRect(a.I2(0), a.I2(1), a.I2(2), a.I2(3), a.I2(4), a.I4(5)));
           },
           u"Adds a rectangle of cells; returns its index or -1"),
    Method(23, u"RemoveDrawRects", VarType::Empty, {}, 0,
           [](COleControl& c, DispatchArgs&) { Ctrl(c).RemoveDrawRects(); },
           u"Removes every rectangle"),
    Method(24, u"RemoveDrawRectAt", VarType::Bool, {I4(u"index")}, 1,
           [](COleControl& c, DispatchArgs& a) {
             // Rectangles are numbered apart from markers, so index 0 here and index 0 in
             // RemoveDrawObjectAt name different things.
             a.SetResult(Variant::Bool(Ctrl(c).RemoveDrawRectAt(a.I4(0))));
           },
           u"Removes the rectangle at an index"),
    Method(25, u"RemoveDrawRect", VarType::Bool,
           {I2(u"x"), I2(u"y"), I2(u"width"), I2(u"height"), I2(u"mode"), I4(u"color")}, 6,
           [](COleControl& c, DispatchArgs& a) {
             // The first two parameters are called x and y here, and xleft and ytop in
             // AddDrawRect, but the positions are the same: the values given to the add can be
             // passed unchanged.
             a.SetResult(Variant::Bool(
                 Ctrl(c).RemoveDrawRect(a.I2(0), a.I2(1), a.I2(2), a.I2(3), a.I2(4), a.I4(5))));
           },
           u"Removes the first rectangle with these values"),
    Method(26, u"SetClientPath", VarType::Empty, {BStr(u"pszClientPath")}, 1,
           [](COleControl& c, DispatchArgs& a) {
             // The method has no result, so a refusal can reach the host only as a failed call.
             // False must mean a refusal and nothing else, since it is reported as permission
             // denied; a directory whose files do not open still returns true.
             if (!Ctrl(c).SetClientPath(a.Str(0))) {
               a.Fail(kCTL_E_PERMISSIONDENIED,
                      u"Permission denied: an untrusted caller may not change the client directory");
             }
           },
           u"Sets the client directory"),
    Method(27, u"GetCenterBlock", VarType::I4, {}, 0,
           [](COleControl& c, DispatchArgs& a) { a.SetResult(Variant::I4(Ctrl(c).GetCenterBlock())); },
           u"Block of the centre cell, (x / 8) * 512 + y / 8"),
    Method(28, u"SetCustomMulPath", VarType::Bool, {I2(u"sFileIndex"), BStr(u"pszFilePath")}, 2,
           [](COleControl& c, DispatchArgs& a) {
             // Here the answer is a plain Bool. True means that the path was stored and not that
             // the file can be read: a path to a device is accepted and then lists nothing.
             a.SetResult(Variant::Bool(Ctrl(c).SetCustomMulPath(a.I2(0), a.Str(1))));
           },
           u"Points one client file elsewhere"),
    Method(29, u"GetCustomMulPath", VarType::BStr, {I2(u"sFileIndex")}, 1,
           [](COleControl& c, DispatchArgs& a) {
             // An empty optional means that the string could not be allocated. That fails the
             // call, so the host does not mistake it for an empty path.
             if (std::optional<Variant> path = Variant::TryStr(Ctrl(c).GetCustomMulPath(a.I2(0)))) {
               a.SetResult(std::move(*path));
             } else {
               a.FailWith(kE_OUTOFMEMORY);
             }
           },
           u"The path of one client file"),
};

// The mouse events carry Button, Shift, x, y.
constexpr std::array<VarType, 4> kMouseParams = {VarType::I2, VarType::I2, VarType::I4, VarType::I4};
// Matched by position with kMouseParams, so a change to one array needs the same change in the
// other and in FireMouse.
constexpr std::array<const char16_t*, 4> kMouseParamNames = {u"Button", u"Shift", u"x", u"y"};

const EventEntry kEventTable[] = {
    {kDispidReadyStateChange, u"ReadyStateChange", true, {}, 0, {}},
    {kDispidMouseDown, u"MouseDown", false, kMouseParams, 4, kMouseParamNames},
    {kDispidMouseMove, u"MouseMove", false, kMouseParams, 4, kMouseParamNames},
    {kDispidMouseUp, u"MouseUp", false, kMouseParams, 4, kMouseParamNames},
};

std::int16_t ShiftOf(std::uint32_t keyFlags) { return (keyFlags & kMkShift) ? 4 : 0; }

// The four values must keep the order and types of kMouseParams, which the event table declares to
// hosts. The coordinates go out as I4, while the control's conversion methods take I2, so a host
// has to narrow them before passing them on.
void FireMouse(COleControl& c, DISPID id, std::int16_t button, std::uint32_t keyFlags, Point p) {
  c.FireEvent(id, {Variant::I2(button), Variant::I2(ShiftOf(keyFlags)), Variant::I4(p.x),
                   Variant::I4(p.y)});
}

// The button rows fire the host's event before the control's own handler runs, so whatever a sink
// changes is already in place when that handler starts. Mouse moves go through a member instead,
// because dropping repeats needs the last position. The middle button has no row, though a move
// reports it when it is held.
const MessageEntry kMessageTable[] = {
    {kWmLButtonDown,
     [](COleControl& c, std::uint32_t flags, Point p) {
       FireMouse(c, kDispidMouseDown, 1, flags, p);
       c.OnLButtonDown(flags, p);
     }},
    {kWmLButtonUp,
     [](COleControl& c, std::uint32_t flags, Point p) {
       FireMouse(c, kDispidMouseUp, 1, flags, p);
       c.OnLButtonUp(flags, p);
     }},
    {kWmRButtonDown,
     [](COleControl& c, std::uint32_t flags, Point p) {
       // Left and right share the MouseDown and MouseUp ids, so the button argument, 1 or 2, is
       // all that tells them apart.
       FireMouse(c, kDispidMouseDown, 2, flags, p);
       c.OnRButtonDown(flags, p);
     }},
    {kWmRButtonUp,
     [](COleControl& c, std::uint32_t flags, Point p) {
       FireMouse(c, kDispidMouseUp, 2, flags, p);
       c.OnRButtonUp(flags, p);
     }},
    {kWmMouseMove,
     [](COleControl& c, std::uint32_t flags, Point p) { Ctrl(c).OnMouseMoveMessage(flags, p); }},
};

}  // namespace

// The tables are constants that live as long as the program and are shared by all controls, so
// they must hold nothing that belongs to one instance.
DispatchTable COrvaneCtrl::GetDispatchTable() const { return kDispatchTable; }
EventTable COrvaneCtrl::GetEventTable() const { return kEventTable; }
MessageTable COrvaneCtrl::GetMessageTable() const { return kMessageTable; }

// Windows can send a mouse move when the pointer has not moved, and such repeats stop here. The
// comparison covers the position alone: pressing Shift while the pointer rests at 120, 80 fires
// nothing until it moves. The last position is empty at first, so the first move is reported even
// at 0, 0.
void COrvaneCtrl::OnMouseMoveMessage(std::uint32_t keyFlags, Point point) {
  // Leaves before the control's own OnMouseMove too, so neither the host nor the control sees a
  // repeat.
  if (m_lastMousePosition && *m_lastMousePosition == point) return;
  // Recorded before the event fires: a sink may call back into the control.
  m_lastMousePosition = point;
  // A move reports the set of buttons held and not a single button number: left and right together
  // give both bits, 1 + 2 = 3. The mask keeps Shift out of this argument; it travels in the next
  // one, taken from the full flags.
  FireMouse(*this, kDispidMouseMove,
            static_cast<std::int16_t>(keyFlags & (kMkLButton | kMkRButton | kMkMButton)), keyFlags,
            point);
  // The point is a copy, so a sink that caused another move during the event does not alter the
  // position handled here.
  OnMouseMove(keyFlags, point);
}

}  // namespace orvane
