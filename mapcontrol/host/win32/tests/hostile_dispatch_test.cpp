// Every member of the registered control called through IDispatch::Invoke
// the way a careless or hostile caller might: wrong types, missing, too few
// and too many arguments, null pointers, by-reference arguments of the
// wrong kind or pointing nowhere, references that point at themselves,
// named arguments and odd flags. The control must answer every call with a
// result code, stay usable, and keep its reference count balanced.

#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

// One way of spoiling an argument, given the slot to fill and storage that
// outlives the call.
struct Storage {
  short i2 = 7;
  long i4 = 8;
  BSTR text = nullptr;
  VARIANT inner;
  // Makes inner a valid empty variant, so the destructor can clear it even when no spoiler touched
  // it.
  Storage() { VariantInit(&inner); }
  ~Storage() {
    // Frees the text one spoiler allocates in inner. A VT_BYREF variant is only reset to empty,
    // without following its pointer, so the self-referring case ends here too.
    VariantClear(&inner);
    SysFreeString(text);
  }
};

using Spoiler = std::function<void(VARIANT& v, Storage& s, IDispatch* self)>;

// Each entry pairs a label for the failure trace with a function that overwrites one argument. The
// spoiled argument owns nothing: what it points to belongs to Storage or to the caller, so the
// test must not clear the arguments itself.
const std::vector<std::pair<const char*, Spoiler>>& Spoilers() {
  static const std::vector<std::pair<const char*, Spoiler>> spoilers = {
      {"text that is no number", [](VARIANT& v, Storage& s, IDispatch*) {
         s.text = SysAllocString(L"abc");
         V_VT(&v) = VT_BSTR;
         V_BSTR(&v) = s.text;
       }},
      {"null string", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_BSTR;
         V_BSTR(&v) = nullptr;
       }},
      {"empty", [](VARIANT& v, Storage&, IDispatch*) { V_VT(&v) = VT_EMPTY; }},
      {"null", [](VARIANT& v, Storage&, IDispatch*) { V_VT(&v) = VT_NULL; }},
      {"missing", [](VARIANT& v, Storage&, IDispatch*) {
         // This is how Automation callers mark an optional argument they left out, so the slot
         // exists but carries no value.
         V_VT(&v) = VT_ERROR;
         V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
       }},
      {"huge real", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_R8;
         // Far beyond the range of any integer type, so a conversion to a short or long must
         // overflow.
         V_R8(&v) = 1e300;
       }},
      {"64-bit integer", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_I8;
         V_I8(&v) = 0x7FFFFFFFFFFFFFFFLL;
       }},
      {"date", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_DATE;
         // As a number this is 45000.5: too large for a 16-bit integer, whose limit is 32767, but
         // within reach of a 32-bit one.
         V_DATE(&v) = 45000.5;
       }},
      {"the control itself", [](VARIANT& v, Storage&, IDispatch* self) {
         V_VT(&v) = VT_DISPATCH;
         // No AddRef is made here, so a Release too many or a reference kept by the control shows
         // up in the count checked after the call.
         V_DISPATCH(&v) = self;  // borrowed: the caller keeps its reference
       }},
      {"null object", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_UNKNOWN;
         V_UNKNOWN(&v) = nullptr;
       }},
      {"array type without an array", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_ARRAY | VT_I2;
         V_ARRAY(&v) = nullptr;
       }},
      {"unknown type", [](VARIANT& v, Storage&, IDispatch*) { V_VT(&v) = 0x0FFF; }},
      {"reference to a 32-bit integer", [](VARIANT& v, Storage& s, IDispatch*) {
         V_VT(&v) = VT_BYREF | VT_I4;
         V_I4REF(&v) = &s.i4;
       }},
      {"null reference to a 16-bit integer", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_BYREF | VT_I2;
         V_I2REF(&v) = nullptr;
       }},
      {"null reference to a variant", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_BYREF | VT_VARIANT;
         V_VARIANTREF(&v) = nullptr;
       }},
      {"reference to a variant holding text", [](VARIANT& v, Storage& s, IDispatch*) {
         V_VT(&s.inner) = VT_BSTR;
         V_BSTR(&s.inner) = SysAllocString(L"12");
         V_VT(&v) = VT_BYREF | VT_VARIANT;
         V_VARIANTREF(&v) = &s.inner;
       }},
      {"reference to a variant referring to itself", [](VARIANT& v, Storage& s, IDispatch*) {
         V_VT(&s.inner) = VT_BYREF | VT_VARIANT;
         // The chain of references never ends: code that keeps following VT_VARIANT references
         // until it meets a plain value would not return.
         V_VARIANTREF(&s.inner) = &s.inner;
         V_VT(&v) = VT_BYREF | VT_VARIANT;
         V_VARIANTREF(&v) = &s.inner;
       }},
      {"null reference to a string", [](VARIANT& v, Storage&, IDispatch*) {
         V_VT(&v) = VT_BYREF | VT_BSTR;
         V_BSTRREF(&v) = nullptr;
       }},
  };
  return spoilers;
}

class HostileDispatchTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body but not TearDown, which therefore checks m_control
  // before using it.
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    CLSID clsid{};
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &clsid));
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, m_control.OutVoid()));
  }
  void TearDown() override {
    if (m_control) {
      EXPECT_EQ(m_control.Reset(), 0u) << "the last Release ends the control";
    }
  }

  // The control's reference count, read by a balanced AddRef and Release.
  ULONG References() {
    // Release returns the count after the matching AddRef is undone, so the number is the one
    // before the call: 1 while the fixture holds the only reference.
    m_control->AddRef();
    return m_control->Release();
  }

  // Invokes and checks that the call answered and left nothing behind.
  HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, bool withResult = true) {
    VARIANT result;
    // Invoke may fail without writing a result, and VariantClear below needs a valid variant
    // either way.
    VariantInit(&result);
    // Zeroed so that strings the control did not fill in are null, which SysFreeString accepts.
    // Those it did fill in belong to the caller and are freed below.
    EXCEPINFO excep{};
    UINT argError = 0;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params,
                                         withResult ? &result : nullptr, &excep, &argError);
    VariantClear(&result);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return hr;
  }

  // After any abuse the control still answers properly.
  void ExpectStillUsable() {
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Reads DISPID 5 as a property without arguments. The assertion only leaves this helper, not
    // the test that called it.
    ASSERT_EQ(m_control->Invoke(5, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(V_VT(&result), VT_I2);
    VariantClear(&result);
  }

  // Declared before m_control so that COM is initialised first and uninitialised last, after the
  // pointer is gone.
  ComApartment m_com;
  Ptr<IDispatch> m_control;
};

TEST_F(HostileDispatchTest, EveryMemberSurvivesSpoiledArguments) {
  const ULONG refs = References();
  // Callers whose syntax cannot tell a method from a property read send both flags together, so
  // that pair is tried as well.
  const WORD flagSets[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                           DISPATCH_PROPERTYPUT};
  // Created directly and used only for its dispatch table. The calls themselves go to the
  // registered control in m_control.
  COrvaneCtrl reference;
  for (const DispatchEntry& entry : reference.GetDispatchTable()) {
    // Anything but a method counts as taking one argument, the new value of a put, so it is tried
    // with 1, 0 and 2 arguments.
    const int declared = entry.kind == DispatchKind::Method ? entry.paramCount : 1;
    for (WORD flags : flagSets) {
      // Each spoiler in each argument position, with the declared count,
      // one fewer and one more.
      for (int count : {declared, declared - 1, declared + 1}) {
        if (count < 0) continue;
        // A count of 0 still gets one round, with nothing to spoil. A method declaring 2
        // parameters has 2 + 1 + 3 = 6 positions, each run with every spoiler under each of the
        // four flag sets.
        for (int position = 0; position < std::max(count, 1); ++position) {
          for (const auto& [what, spoil] : Spoilers()) {
            SCOPED_TRACE(testing::Message() << "DISPID " << entry.dispid << " flags " << flags
                                            << " count " << count << " position " << position
                                            << ": " << what);
            std::vector<VARIANT> args(static_cast<std::size_t>(count));
            Storage storage;
            // The other arguments hold a plausible 1, so only the spoiled one is out of order.
            // Automation stores arguments last first, so position 0 is the last parameter.
            for (VARIANT& v : args) {
              V_VT(&v) = VT_I2;
              V_I2(&v) = 1;
            }
            if (count > 0) spoil(args[static_cast<std::size_t>(position)], storage, m_control.get());
            DISPID put = DISPID_PROPERTYPUT;
            DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr,
                              static_cast<UINT>(args.size()), 0};
            // A put must name its new value DISPID_PROPERTYPUT. With a count of 0 this also gives
            // one named argument but no positional ones.
            if (flags & DISPATCH_PROPERTYPUT) {
              params.rgdispidNamedArgs = &put;
              params.cNamedArgs = 1;
            }
            // The result code is ignored because some of these calls may rightly succeed. What
            // counts is that the call returns and the reference count is unchanged.
            Invoke(entry.dispid, flags, &params);
            ASSERT_EQ(References(), refs);
          }
        }
      }
    }
  }
  ExpectStillUsable();
}

TEST_F(HostileDispatchTest, NullPointersAndMalformedParameterBlocks) {
  const ULONG refs = References();
  VARIANT one;
  V_VT(&one) = VT_I2;
  V_I2(&one) = 1;
  // An ordinary number rather than DISPID_PROPERTYPUT, so it does not mark the value of a put.
  DISPID bogusName = 3;
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    DISPPARAMS params;
    bool nullParams;
  };
  const Case cases[] = {
      {"no parameter block", 8, DISPATCH_METHOD, {}, true},
      {"arguments counted but absent", 8, DISPATCH_METHOD, {nullptr, nullptr, 2, 0}, false},
      {"named arguments counted but absent", 1, DISPATCH_PROPERTYPUT, {&one, nullptr, 1, 1}, false},
      {"a named argument on a method", 13, DISPATCH_METHOD, {&one, &bogusName, 1, 1}, false},
      {"a put without its named argument", 1, DISPATCH_PROPERTYPUT, {&one, nullptr, 1, 0}, false},
      {"more named than positional", 1, DISPATCH_PROPERTYPUT, {&one, &bogusName, 1, 2}, false},
      {"no flags", 1, 0, {nullptr, nullptr, 0, 0}, false},
      {"every flag", 6, 0xFFFF, {nullptr, nullptr, 0, 0}, false},
      {"unknown member", 12345, DISPATCH_METHOD, {nullptr, nullptr, 0, 0}, false},
      {"negative member", -1, DISPATCH_METHOD, {nullptr, nullptr, 0, 0}, false},
      // A count far beyond the array must be refused before anything is read.
      {"a huge count", 8, DISPATCH_METHOD, {&one, nullptr, 0x7FFFFFFF, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copied because the cases are const and Invoke takes a pointer to a mutable block.
    DISPPARAMS params = c.params;
    const HRESULT hr = Invoke(c.id, c.flags, c.nullParams ? nullptr : &params);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    ASSERT_EQ(References(), refs);
  }
  // No result, exception or argument-error pointer is fine for a good call.
  DISPPARAMS good{&one, nullptr, 1, 0};
  // Calls the control directly, since the fixture's Invoke always passes exception and
  // argument-error pointers. The same member refused a named argument above and accepts the plain
  // one here.
  EXPECT_EQ(m_control->Invoke(13, IID_NULL, 0, DISPATCH_METHOD, &good, nullptr, nullptr, nullptr), S_OK);
  // Names: null arrays and null names.
  DISPID id = 0;
  LPOLESTR nullName[] = {nullptr};
  EXPECT_TRUE(FAILED(m_control->GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id)));
  EXPECT_TRUE(FAILED(m_control->GetIDsOfNames(IID_NULL, nullName, 1, 0, &id)));
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"ZoomLevel")};
  // The name is a real string this time; only the place for the answer is missing.
  EXPECT_TRUE(FAILED(m_control->GetIDsOfNames(IID_NULL, name, 1, 0, nullptr)));
  EXPECT_TRUE(FAILED(m_control->GetTypeInfo(0, 0, nullptr)));
  EXPECT_TRUE(FAILED(m_control->GetTypeInfoCount(nullptr)));
  // Starts as a non-null junk value, so the check below proves that a refused QueryInterface sets
  // the pointer to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_control->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(FAILED(m_control->QueryInterface(IID_IDispatch, nullptr)));
  ASSERT_EQ(References(), refs);
  ExpectStillUsable();
}

}  // namespace
}  // namespace orvane::com_test
