#pragma once
// The COM objects' debug channel: with ORVANE_DEBUG=1 every QueryInterface
// for an interface an object does not offer, and every call it answers with
// E_NOTIMPL or a refusal, is reported with the interface, the method and its
// arguments, on the same channel as the control's failed opens
// (platform::WriteDebugLine: OutputDebugString). Without it nothing is
// written and nothing is formatted.
//
//   return Answered(E_NOTIMPL, L"IOleObject::SetMoniker", L"which=%lu", which);

#include <windows.h>

#include <string>

namespace orvane::com {

// Whether ORVANE_DEBUG=1 was set when it was first asked.
bool ComDebugEnabled();

// Room for an interface's identifier and name.
struct InterfaceText {
  wchar_t text[96];
};

// "{00000000-0000-0000-C000-000000000046} (IUnknown)": the identifier, and
// the interface's name when it is one a container commonly asks for, in
// `out` (by default a temporary that lasts as long as the expression that
// asks). Needs no memory of the heap.
const wchar_t* InterfaceName(REFIID riid, InterfaceText&& out = InterfaceText{});

// `object`'s QueryInterface was asked for `riid`, which it does not offer.
void TraceNoInterface(const wchar_t* object, REFIID riid);

// Reports `method` (Interface::Method) with its arguments, formatted as
// printf does, answered with `hr` (E_NOTIMPL, or a refusal such as E_FAIL,
// E_INVALIDARG, E_NOINTERFACE, E_OUTOFMEMORY, OLEOBJ_S_INVALIDVERB), and
// returns `hr`. Needs no memory of the heap.
HRESULT Answered(HRESULT hr, const wchar_t* method, const wchar_t* format = L"", ...);


}  // namespace orvane::com
