#pragma once
// An in-process container without windows: it holds one control, gives it a
// position and size, records its repaint requests, paints it into a memory
// device context on request and hands its events to C++ callbacks. Tests
// and tools drive a control through it as a host would.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "mapcontrol/framework/ole_control.h"
#include "mapcontrol/platform/device_context.h"

namespace orvane {

struct RecordedEvent {
  DISPID dispid;
  std::vector<Variant> args;
};

class HeadlessContainer : public ControlSite {
 public:
  // Takes ownership of the control and becomes its site. The position
  // rectangle starts at (0, 0) with the given size.
  explicit HeadlessContainer(std::unique_ptr<COleControl> control, int width = 0, int height = 0);
  ~HeadlessContainer() override;

  COleControl& control() { return *m_control; }

  // Position and size of the control in the container, in pixels.
  void SetPosition(const Rect& rect) { m_position = rect; }
  void Resize(int width, int height);
  // Whether the control behaves as if it had a window (its size is then the
  // window's client rectangle, which is the position's size).
  void SetWindowed(bool windowed) { m_windowed = windowed; }

  // Paints the control into `dc`: bounds are the position rectangle, or
  // `bounds` when given. Clears the pending repaint.
  void Paint(platform::DeviceContext& dc);
  void Paint(platform::DeviceContext& dc, const Rect& bounds);
  // Paints into a new memory device context of the control's size.
  platform::MemoryDeviceContext PaintToMemory();

  // Repaint requests since construction (or the last ResetCounters).
  int repaintRequests() const { return m_repaintRequests; }
  bool repaintPending() const { return m_repaintPending; }
  void ResetCounters() { m_repaintRequests = 0; m_repaintPending = false; }

  // A window message with key flags and a point in client coordinates.
  // Returns whether the control handled it.
  bool SendMouseMessage(std::uint32_t message, std::uint32_t keyFlags, int x, int y);

  // Automation as a host calls it: by DISPID or by name.
  HRESULT Invoke(DISPID dispid, std::uint16_t flags, std::vector<Variant> args,
                 Variant* result = nullptr, ExceptionInfo* excep = nullptr);
  HRESULT InvokeByName(std::u16string_view name, std::uint16_t flags, std::vector<Variant> args,
                       Variant* result = nullptr, ExceptionInfo* excep = nullptr);
  // Shorthands that fail a call loudly in tests by returning the HRESULT.
  HRESULT Call(std::u16string_view method, std::vector<Variant> args = {}, Variant* result = nullptr);
  HRESULT Get(std::u16string_view property, Variant* result);
  HRESULT Put(std::u16string_view property, Variant value);

  // Events: every fired event is recorded, and passed to the handler.
  void SetEventHandler(std::function<void(DISPID, std::span<const Variant>)> handler) {
    m_eventHandler = std::move(handler);
  }
  const std::vector<RecordedEvent>& events() const { return m_events; }
  void ClearEvents() { m_events.clear(); }
  // The framework's default mouse handling that ran, in order.
  const std::vector<std::uint32_t>& defaultMouseMessages() const { return m_defaultMouse; }

  // ControlSite
  void InvalidateControl(bool erase) override;
  std::optional<Rect> GetClientRect() const override;
  Rect GetPositionRect() const override { return m_position; }
  void FireEvent(DISPID dispid, std::span<const Variant> args) override;
  void DefaultMouseMessage(std::uint32_t message, std::uint32_t keyFlags, Point point) override;

 private:
  std::unique_ptr<COleControl> m_control;
  Rect m_position;
  bool m_windowed = false;
  int m_repaintRequests = 0;
  bool m_repaintPending = false;
  std::vector<RecordedEvent> m_events;
  std::vector<std::uint32_t> m_defaultMouse;
  std::function<void(DISPID, std::span<const Variant>)> m_eventHandler;
};

}  // namespace orvane
