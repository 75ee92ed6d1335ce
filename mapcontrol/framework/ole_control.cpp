/*
 * Links a control's logic to its host: requests and events go out to the site, while automation
 * calls and window messages come in through the tables that the derived class supplies. Without a
 * site the outgoing calls do nothing, so a control can be used before it is attached.
 */
#include "mapcontrol/framework/ole_control.h"

#include <vector>

#include "mapcontrol/framework/prop_exchange.h"

namespace orvane {

COleControl::COleControl() = default;
COleControl::~COleControl() = default;

void COleControl::SetModifiedFlag(bool modified) {
  // Compared before the assignment, so the site hears only of real changes, and IsModified already
  // gives the new value when it does.
  const bool changed = modified != m_modified;
  m_modified = modified;
  if (changed && m_site) m_site->OnModifiedChanged(modified);
}

void COleControl::InvalidateControl() {
  if (m_site) m_site->InvalidateControl(true);
}

Rect COleControl::GetControlSizeRect() const {
  if (!m_site) return Rect{};
  // A window's client rectangle wins; the position is used only when the site reports no window.
  if (std::optional<Rect> client = m_site->GetClientRect()) return *client;
  return m_site->GetPositionRect();
}

void COleControl::InitializeIIDs(const Guid* dispatchIid, const Guid* eventIid) {
  m_dispatchIid = dispatchIid;
  m_eventIid = eventIid;
}

void COleControl::FireEvent(DISPID dispid, std::initializer_list<Variant> args) {
  // The span points into the argument list of this call, so a site that keeps the values must copy
  // them.
  if (m_site) m_site->FireEvent(dispid, std::span<const Variant>(args.begin(), args.size()));
}

HRESULT COleControl::Invoke(DISPID dispid, std::uint16_t flags, std::span<Variant> args,
                            Variant* result, ExceptionInfo* excep, unsigned* argError) {
  // The qualifier is needed: a plain Invoke would find this member instead of the free function.
  return orvane::Invoke(*this, GetDispatchTable(), dispid, flags, args, result, excep, argError);
}

std::optional<DISPID> COleControl::GetIDOfName(std::u16string_view name) const {
  return FindDispatchId(GetDispatchTable(), name);
}

bool COleControl::OnWindowMessage(std::uint32_t message, std::uint32_t keyFlags, Point point) {
  for (const MessageEntry& entry : GetMessageTable()) {
    // The first row for a message wins, so a second row for the same message would never run.
    if (entry.message == message) {
      entry.handler(*this, keyFlags, point);
      return true;
    }
  }
  return false;
}

void COleControl::OnLButtonDown(std::uint32_t keyFlags, Point point) {
  if (m_site) m_site->DefaultMouseMessage(kWmLButtonDown, keyFlags, point);
}
void COleControl::OnLButtonUp(std::uint32_t keyFlags, Point point) {
  if (m_site) m_site->DefaultMouseMessage(kWmLButtonUp, keyFlags, point);
}
void COleControl::OnRButtonDown(std::uint32_t keyFlags, Point point) {
  if (m_site) m_site->DefaultMouseMessage(kWmRButtonDown, keyFlags, point);
}
void COleControl::OnRButtonUp(std::uint32_t keyFlags, Point point) {
  if (m_site) m_site->DefaultMouseMessage(kWmRButtonUp, keyFlags, point);
}
void COleControl::OnMouseMove(std::uint32_t keyFlags, Point point) {
  if (m_site) m_site->DefaultMouseMessage(kWmMouseMove, keyFlags, point);
}

void COleControl::DoPropExchange(CPropExchange& px) { (void)px; }

void COleControl::OnResetState() {
  // Goes through the same virtual exchange as other uses, so a property that a derived class adds
  // there is reset too.
  CResetPropExchange px;
  DoPropExchange(px);
  InvalidateControl();
}

void COleControl::OnInitNew() {
  OnResetState();
  // Comes after the reset, so a change flagged while defaults are being set does not leave a new
  // control modified.
  SetModifiedFlag(false);
}

void COleControl::OnPropertiesLoaded() {
  SetModifiedFlag(false);
  InvalidateControl();
}

}  // namespace orvane
