// The COM debug channel: run with ORVANE_DEBUG=1 (and Wine's debug strings
// shown), the control reports what it was asked and refused; its test
// entries in CMakeLists.txt check the lines. The calls themselves must
// answer as they always do.

#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane {
namespace {

TEST(DebugChannelTest, RefusedCallsAnswerAsBefore) {
  ASSERT_HRESULT_SUCCEEDED(CoInitialize(nullptr));
  {
    CLSID clsid{};
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &clsid));
    IUnknown* control = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control)));

    IPersistFile* file = nullptr;
    EXPECT_EQ(control->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), E_NOINTERFACE);
    EXPECT_EQ(file, nullptr);

    IOleObject* ole = nullptr;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)));
    EXPECT_EQ(ole->SetMoniker(OLEWHICHMK_OBJREL, nullptr), E_NOTIMPL);
    EXPECT_EQ(ole->DoVerb(-99, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    ole->Release();

    IObjectSafety* safety = nullptr;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)));
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0x80, 0x80), E_FAIL);
    safety->Release();

    IDispatch* dispatch = nullptr;
    ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    DISPPARAMS none{};
    EXPECT_EQ(dispatch->Invoke(4242, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    dispatch->Release();
    control->Release();
  }
  CoUninitialize();
}

}  // namespace
}  // namespace orvane
