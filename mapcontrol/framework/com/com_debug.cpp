/*
 * Writes the COM objects' refusals to the debugger's output as single lines. TraceNoInterface
 * reports a failed QueryInterface; Answered reports another call and hands its result code back
 * unchanged, so it can stand in a return statement. Both ask ComDebugEnabled first and do no
 * formatting when it is off. Text is built in fixed buffers on the stack.
 */
#include "mapcontrol/framework/com/com_debug.h"

#include <ocidl.h>

#include <cstdarg>
#include <cwchar>
#include <iterator>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/platform/environment.h"

namespace orvane::com {
namespace {

struct KnownInterface {
  const IID* iid;
  const wchar_t* name;
};

// What containers and the system ask a control for that it may not offer.
const KnownInterface kKnown[] = {
    {&IID_IUnknown, L"IUnknown"},
    {&IID_IMarshal, L"IMarshal"},
    {&IID_IPersistFile, L"IPersistFile"},
    {&IID_IPersistStream, L"IPersistStream"},
    {&IID_IDataObject, L"IDataObject"},
    {&IID_IOleCache, L"IOleCache"},
    {&IID_IRunnableObject, L"IRunnableObject"},
    {&IID_IExternalConnection, L"IExternalConnection"},
    {&IID_IQuickActivate, L"IQuickActivate"},
    {&IID_IOleInPlaceObjectWindowless, L"IOleInPlaceObjectWindowless"},
    {&IID_IViewObjectEx, L"IViewObjectEx"},
    {&IID_IClassFactory2, L"IClassFactory2"},
    {&IID_IConnectionPoint, L"IConnectionPoint"},
    {&IID_IEnumConnections, L"IEnumConnections"},
    {&IID_IPropertyNotifySink, L"IPropertyNotifySink"},
    {&IID_IOleControlSite, L"IOleControlSite"},
};

}  // namespace

bool ComDebugEnabled() {
  // Asked once, on the first call; a later change of the setting has no effect until the module is
  // loaded again.
  static const bool enabled = platform::DebugRequested();
  return enabled;
}

// The text fits `out`: an identifier takes 38 characters and the longest name in the table 27,
// which with the space and brackets makes 68 of 96.
const wchar_t* InterfaceName(REFIID riid, InterfaceText&& out) {
  wchar_t guid[40] = {};
  StringFromGUID2(riid, guid, static_cast<int>(std::size(guid)));
  const wchar_t* name = nullptr;
  for (const KnownInterface& known : kKnown) {
    if (IsEqualIID(riid, *known.iid)) name = known.name;
  }
  if (name != nullptr) {
    std::swprintf(out.text, std::size(out.text), L"%ls (%ls)", guid, name);
  } else {
    std::swprintf(out.text, std::size(out.text), L"%ls", guid);
  }
  return out.text;
}

void TraceNoInterface(const wchar_t* object, REFIID riid) {
  // Tested before InterfaceName runs, so a refused interface costs almost nothing when tracing is
  // off.
  if (!ComDebugEnabled()) return;
  wchar_t line[256] = {};
  std::swprintf(line, std::size(line), L"ORVANE: %ls::QueryInterface: no interface %ls\r\n", object,
                InterfaceName(riid));
  OutputDebugStringW(line);
}

HRESULT Answered(HRESULT hr, const wchar_t* method, const wchar_t* format, ...) {
  if (!ComDebugEnabled()) return hr;
  wchar_t arguments[256] = {};
  va_list list;
  va_start(list, format);
  std::vswprintf(arguments, std::size(arguments), format, list);
  va_end(list);
  wchar_t result[16] = {};
  // Only E_NOTIMPL is written by name. Other codes appear as eight hexadecimal digits,
  // DISP_E_MEMBERNOTFOUND for instance as 0x80020003.
  const wchar_t* answer = hr == E_NOTIMPL ? L"E_NOTIMPL" : nullptr;
  if (answer == nullptr) {
    std::swprintf(result, std::size(result), L"0x%08lX", static_cast<unsigned long>(hr));
    answer = result;
  }
  // Composed in place: an answer of E_OUTOFMEMORY is told while memory
  // has run out.
  wchar_t line[400] = {};
  std::swprintf(line, std::size(line), L"ORVANE: %ls(%ls) -> %ls\r\n", method, arguments, answer);
  OutputDebugStringW(line);
  return hr;
}

}  // namespace orvane::com
