/*
 * Plays the host for one control. Calls such as Paint, SendMouseMessage and Invoke go into the
 * control, which calls back through the ControlSite overrides on the same stack; those callbacks
 * land in counters and lists that the caller reads afterwards. The control holds a plain pointer
 * to this object from construction to destruction.
 */
#include "mapcontrol/framework/headless/headless_container.h"

namespace orvane {

HeadlessContainer::HeadlessContainer(std::unique_ptr<COleControl> control, int width, int height)
    : m_control(std::move(control)), m_position{0, 0, width, height} {
  // The control is used at once, so it must not be null.
  m_control->SetSite(this);
}

HeadlessContainer::~HeadlessContainer() {
  // Runs before the members are destroyed, so the control is still alive here and its own
  // destructor then finds no site to call back.
  m_control->SetSite(nullptr);
}

void HeadlessContainer::Resize(int width, int height) {
  m_position.right = m_position.left + width;
  m_position.bottom = m_position.top + height;
}

void HeadlessContainer::Paint(platform::DeviceContext& dc) { Paint(dc, m_position); }

void HeadlessContainer::Paint(platform::DeviceContext& dc, const Rect& bounds) {
  // Cleared before drawing, so a repaint requested from within OnDraw stays pending.
  m_repaintPending = false;
  m_control->OnDraw(&dc, bounds, bounds);
}

platform::MemoryDeviceContext HeadlessContainer::PaintToMemory() {
  platform::MemoryDeviceContext dc(m_position.Width(), m_position.Height());
  // The memory context begins at (0, 0), so the position's offset is dropped: a control at (10,
  // 20) sized 40 by 30 draws into 0, 0, 40, 30.
  Paint(dc, Rect{0, 0, m_position.Width(), m_position.Height()});
  return dc;
}

bool HeadlessContainer::SendMouseMessage(std::uint32_t message, std::uint32_t keyFlags, int x,
                                         int y) {
  const bool handled = m_control->OnWindowMessage(message, keyFlags, Point{x, y});
  // Only unhandled messages are added here. A handler that passes its message on reaches
  // DefaultMouseMessage, which adds it there, so adding it here as well would list it twice.
  if (!handled) m_defaultMouse.push_back(message);
  return handled;
}

HRESULT HeadlessContainer::Invoke(DISPID dispid, std::uint16_t flags, std::vector<Variant> args,
                                  Variant* result, ExceptionInfo* excep) {
  return m_control->Invoke(dispid, flags, args, result, excep);
}

HRESULT HeadlessContainer::InvokeByName(std::u16string_view name, std::uint16_t flags,
                                        std::vector<Variant> args, Variant* result,
                                        ExceptionInfo* excep) {
  const std::optional<DISPID> id = m_control->GetIDOfName(name);
  if (!id) return kDISP_E_UNKNOWNNAME;
  return Invoke(*id, flags, std::move(args), result, excep);
}

HRESULT HeadlessContainer::Call(std::u16string_view method, std::vector<Variant> args,
                                Variant* result) {
  return InvokeByName(method, kDispatchMethod, std::move(args), result);
}

HRESULT HeadlessContainer::Get(std::u16string_view property, Variant* result) {
  return InvokeByName(property, kDispatchPropertyGet, {}, result);
}

HRESULT HeadlessContainer::Put(std::u16string_view property, Variant value) {
  return InvokeByName(property, kDispatchPropertyPut, {std::move(value)});
}

void HeadlessContainer::InvalidateControl(bool) {
  ++m_repaintRequests;
  m_repaintPending = true;
}

std::optional<Rect> HeadlessContainer::GetClientRect() const {
  // The empty value makes GetControlSizeRect fall back to the position rectangle.
  if (!m_windowed) return std::nullopt;
  return Rect{0, 0, m_position.Width(), m_position.Height()};
}

void HeadlessContainer::FireEvent(DISPID dispid, std::span<const Variant> args) {
  // The arguments are copied because the span is valid only during the call. Recording comes
  // first, so the handler already finds the event in events().
  m_events.push_back(RecordedEvent{dispid, std::vector<Variant>(args.begin(), args.end())});
  if (m_eventHandler) m_eventHandler(dispid, args);
}

void HeadlessContainer::DefaultMouseMessage(std::uint32_t message, std::uint32_t, Point) {
  m_defaultMouse.push_back(message);
}

}  // namespace orvane
