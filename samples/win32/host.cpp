// Orvane from C++: a minimal host that creates the control by its ProgID and
// drives it through IDispatch, as any automation client does. Register
// ORVANE.OCX first (regsvr32 ORVANE.OCX). Build with a Windows compiler and
// link ole32, oleaut32 and uuid.

#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <vector>

namespace {

IDispatch* g_map = nullptr;

DISPID IdOf(const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  g_map->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

// Calls a method or reads a property; `args` in declaration order.
HRESULT Call(const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // automation wants them last first
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  if (result) VariantInit(result);
  return g_map->Invoke(IdOf(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

VARIANT Short(short value) {
  VARIANT v;
  V_VT(&v) = VT_I2;
  V_I2(&v) = value;
  return v;
}

VARIANT ShortRef(short* value) {
  VARIANT v;
  V_VT(&v) = VT_BYREF | VT_I2;
  V_I2REF(&v) = value;
  return v;
}

}  // namespace

int main() {
  if (FAILED(OleInitialize(nullptr))) return 1;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&g_map)))) {
    std::fprintf(stderr, "ORVANE.OrvaneCtrl.1 is not registered\n");
    OleUninitialize();
    return 1;
  }

  bool ok = SUCCEEDED(Call(L"MapFile", DISPATCH_PROPERTYPUT, {Short(2)}, nullptr)) &&
            SUCCEEDED(Call(L"SetCenter", DISPATCH_METHOD, {Short(1000), Short(800)}, nullptr)) &&
            SUCCEEDED(Call(L"ZoomLevel", DISPATCH_PROPERTYPUT, {Short(1)}, nullptr));

  short x = 0, y = 0;
  ok = ok && SUCCEEDED(Call(L"GetCenter", DISPATCH_METHOD, {ShortRef(&x), ShortRef(&y)}, nullptr));
  VARIANT height;
  ok = ok && SUCCEEDED(Call(L"GetMapHeight", DISPATCH_METHOD, {Short(x), Short(y)}, &height));
  short px = 10, py = 20;
  ok = ok && SUCCEEDED(Call(L"CtrlToMap", DISPATCH_METHOD, {ShortRef(&px), ShortRef(&py)}, nullptr));
  if (ok) {
    std::printf("centre (%d, %d), height %d; pixel (10, 20) shows cell (%d, %d)\n", x, y,
                V_I2(&height), px, py);
  }

  g_map->Release();
  OleUninitialize();
  return ok && x == 1000 && y == 800 ? 0 : 1;
}
