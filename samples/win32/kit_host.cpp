// Orvane from C++ with the developer kit: the control is created by its
// class id and used through its typed dispatch interface _DOrvane, both
// declared by the kit's orvane.h (GUIDs in orvane_i.c). Register ORVANE.OCX
// first. Build, for example with mingw-w64:
//   g++ -Iinclude kit_host.cpp include/orvane_i.c -lole32 -loleaut32 -luuid
// and run
//   kit_host [client directory [x y]]
// to show the terrain height of cell (x, y) of map 0 (default: the centre).

#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "orvane.h"

namespace {

// The fixed DISPIDs of _DOrvane that this host calls.
enum : DISPID {
  kMapFile = 5,
  kSetCenter = 8,
  kGetCenter = 12,
  kGetMapHeight = 17,
  kSetClientPath = 26,
};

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

// Calls a member of _DOrvane with `args` in declaration order.
HRESULT Call(_DOrvane* map, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // automation wants them last first
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  if (result) VariantInit(result);
  EXCEPINFO error{};
  const HRESULT hr = map->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &error, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    std::fwprintf(stderr, L"DISPID %ld: %ls\n", static_cast<long>(id),
                  error.bstrDescription ? error.bstrDescription : L"error");
  }
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
  return hr;
}

int Run(_DOrvane* map, int argc, char** argv) {
  if (argc > 1) {
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? length : 1);
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, wide.data(), length);
    VARIANT path;
    V_VT(&path) = VT_BSTR;
    V_BSTR(&path) = SysAllocString(wide.data());
    const HRESULT hr = Call(map, kSetClientPath, DISPATCH_METHOD, {path}, nullptr);
    VariantClear(&path);
    if (FAILED(hr)) return 1;
  }
  if (FAILED(Call(map, kMapFile, DISPATCH_PROPERTYPUT, {Short(0)}, nullptr))) return 1;
  if (argc > 3) {
    const short x = static_cast<short>(std::strtol(argv[2], nullptr, 10));
    const short y = static_cast<short>(std::strtol(argv[3], nullptr, 10));
    if (FAILED(Call(map, kSetCenter, DISPATCH_METHOD, {Short(x), Short(y)}, nullptr))) return 1;
  }
  short x = -1, y = -1;
  if (FAILED(Call(map, kGetCenter, DISPATCH_METHOD, {ShortRef(&x), ShortRef(&y)}, nullptr))) return 1;
  VARIANT height;
  if (FAILED(Call(map, kGetMapHeight, DISPATCH_METHOD, {Short(x), Short(y)}, &height)) ||
      V_VT(&height) != VT_I2) {
    return 1;
  }
  std::printf("height of cell (%d, %d) of map 0: %d\n", x, y, V_I2(&height));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(OleInitialize(nullptr))) return 1;
  _DOrvane* map = nullptr;
  const HRESULT hr = CoCreateInstance(CLSID_Orvane, nullptr, CLSCTX_INPROC_SERVER, DIID__DOrvane,
                                      reinterpret_cast<void**>(&map));
  int status = 1;
  if (FAILED(hr)) {
    std::fprintf(stderr, "the control (CLSID_Orvane) is not registered: error 0x%08lX\n",
                 static_cast<unsigned long>(hr));
  } else {
    status = Run(map, argc, argv);
    map->Release();
  }
  OleUninitialize();
  return status;
}
