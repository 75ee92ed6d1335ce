#pragma once
// COleControl: the services an ActiveX control's logic relies on, with the
// container behind a ControlSite. The headless back end (tests, tools) and
// the COM back end (the OCX) each supply a site; the control's own code
// never sees which one it runs in.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "mapcontrol/framework/dispatch.h"
#include "mapcontrol/framework/types.h"
#include "mapcontrol/framework/variant.h"

namespace orvane {

namespace platform {
class DeviceContext;
}

class CPropExchange;

// What the container does for a control.
class ControlSite {
 public:
  virtual ~ControlSite() = default;

  // Repaint the whole control later, through OnDraw.
  virtual void InvalidateControl(bool erase) = 0;
  // The client rectangle of the control's window, when it has one.
  virtual std::optional<Rect> GetClientRect() const = 0;
  // The control's position rectangle in its container, in pixels.
  virtual Rect GetPositionRect() const = 0;
  // Delivers an event synchronously to every connected sink.
  virtual void FireEvent(DISPID dispid, std::span<const Variant> args) = 0;
  // The framework's own reaction to a mouse message (activation and the
  // like), run after the control's handler.
  virtual void DefaultMouseMessage(std::uint32_t message, std::uint32_t keyFlags, Point point) {
    (void)message, (void)keyFlags, (void)point;
  }
  // The modified flag changed (containers read it to decide about saving).
  virtual void OnModifiedChanged(bool modified) { (void)modified; }
};

// One row of a control's event table.
struct EventEntry {
  DISPID dispid;
  const char16_t* name;
  bool stock;  // fired by the framework itself
  std::array<VarType, 4> params;
  int paramCount;
  std::array<const char16_t*, 4> paramNames;
};
using EventTable = std::span<const EventEntry>;

// One row of a control's message table.
struct MessageEntry {
  std::uint32_t message;
  void (*handler)(COleControl& control, std::uint32_t keyFlags, Point point);
};
using MessageTable = std::span<const MessageEntry>;

class COleControl {
 public:
  COleControl();
  virtual ~COleControl();
  COleControl(const COleControl&) = delete;
  COleControl& operator=(const COleControl&) = delete;

  // Container side.
  void SetSite(ControlSite* site) { m_site = site; }
  ControlSite* GetSite() const { return m_site; }

  // The modified flag: whether the control has changes its host may save.
  void SetModifiedFlag(bool modified = true);
  bool IsModified() const { return m_modified; }

  // Asks the container to repaint the whole control, erasing first.
  void InvalidateControl();

  // The control's size: its window's client rectangle when it has a window,
  // otherwise its position rectangle in the container.
  Rect GetControlSizeRect() const;

  void InitializeIIDs(const Guid* dispatchIid, const Guid* eventIid);
  const Guid* GetDispatchIid() const { return m_dispatchIid; }
  const Guid* GetEventIid() const { return m_eventIid; }

  // Delivers an event to every connected sink before returning; with no
  // site nothing is delivered.
  void FireEvent(DISPID dispid, std::initializer_list<Variant> args);

  // Whether the container declared the control's automation callers
  // untrusted (a web page's script): the control then refuses what such a
  // caller must not do. Trusted until the container says otherwise.
  void SetCallerUntrusted(bool untrusted) {
    if (untrusted == m_callerUntrusted) return;
    m_callerUntrusted = untrusted;
    OnCallerTrustChanged();
  }
  bool IsCallerUntrusted() const { return m_callerUntrusted; }

  // The stock ReadyState property.
  std::int32_t GetReadyState() const { return m_readyState; }

  // Automation: the control's dispatch table, and calls through it.
  virtual DispatchTable GetDispatchTable() const = 0;
  virtual EventTable GetEventTable() const = 0;
  virtual MessageTable GetMessageTable() const = 0;
  HRESULT Invoke(DISPID dispid, std::uint16_t flags, std::span<Variant> args, Variant* result,
                 ExceptionInfo* excep = nullptr, unsigned* argError = nullptr);
  std::optional<DISPID> GetIDOfName(std::u16string_view name) const;

  // Painting: `dc` may be null; bounds are the control's rectangle in the
  // context's pixels. False when memory ran out: nothing new was drawn.
  virtual bool OnDraw(platform::DeviceContext* dc, const Rect& bounds, const Rect& invalid) = 0;

  // Routes a window message through the message table. Returns false when
  // the control has no handler for it (the container's default applies).
  bool OnWindowMessage(std::uint32_t message, std::uint32_t keyFlags, Point point);

  // The framework's default mouse handlers.
  virtual void OnLButtonDown(std::uint32_t keyFlags, Point point);
  virtual void OnLButtonUp(std::uint32_t keyFlags, Point point);
  virtual void OnRButtonDown(std::uint32_t keyFlags, Point point);
  virtual void OnRButtonUp(std::uint32_t keyFlags, Point point);
  virtual void OnMouseMove(std::uint32_t keyFlags, Point point);

  // Persistence: the control's property exchange, and reset to defaults.
  // The framework's own part of the exchange (this base) stores nothing:
  // the container keeps the control's extent, and the stock ReadyState is
  // a run-time value, not a saved one.
  virtual void DoPropExchange(CPropExchange& px);
  // Runs DoPropExchange with every property at its default, then asks for
  // a repaint.
  virtual void OnResetState();
  // After a successful load: the control matches its storage, so it counts
  // as unmodified, and it is repainted with the loaded state.
  void OnPropertiesLoaded();
  // A new control with nothing to load: every property at its default, and
  // nothing to save yet.
  void OnInitNew();
  virtual std::uint32_t GetControlFlags() const { return kClipPaintDC; }
  // The class ids of the control's property pages.
  virtual std::span<const Guid> GetPropPageIDs() const { return {}; }

 protected:
  // Called when the container declared its callers untrusted, or trusted
  // again (IsCallerUntrusted tells which).
  virtual void OnCallerTrustChanged() {}

  // The framework's ready state field, which the control's constructor sets.
  std::int32_t m_readyState = kReadyStateUninitialized;

 private:
  ControlSite* m_site = nullptr;
  bool m_modified = false;
  bool m_callerUntrusted = false;
  const Guid* m_dispatchIid = nullptr;
  const Guid* m_eventIid = nullptr;
};

}  // namespace orvane
