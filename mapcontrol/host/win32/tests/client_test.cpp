// A C++ client of the registered control: created by ProgID, called
// through IDispatch by name and by number, events through a connection
// point, drawing through IViewObject, the QueryInterface rules, and the
// module unloadable once everything is released.

#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/win32/tests/com_fakes.h"
#include "mapcontrol/host/win32/tests/test_client.h"
#include "mapcontrol/host/win32/tests/test_support.h"
#include "mapcontrol/platform/device_context.h"
#include "testing/client_builder.h"
#include "tools/synthetic_client/packed_container_writer.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// The size of the headless reference, of the in-place rectangle and of the final full paint. The
// point (160, 120) used with CtrlToMap is its middle.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Uses EXPECT because a function that returns a value cannot hold a fatal ASSERT. On a miss the
// caller goes on with DISPID_UNKNOWN, and the failure names the member that was looked up.
DISPID IdOfOrFail(IDispatch* d, const wchar_t* name) {
  const DISPID id = IdOf(d, name);
  EXPECT_NE(id, DISPID_UNKNOWN) << name;
  return id;
}

// Each test gets a fresh control in its own COM apartment. Tests keep their other interface
// pointers in locals, which are gone before TearDown counts the references on m_control.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, but googletest still runs TearDown, which is
    // why TearDown checks m_control before using it.
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    CLSID clsid{};
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &clsid));
    // The ProgID is resolved through the registry, so this makes certain that the class registered
    // there is the one whose identifiers and dispatch table the tests compile against.
    ASSERT_TRUE(com::SameGuid(clsid, kClsidOrvane));
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, m_control.OutVoid()));
  }

  void TearDown() override {
    if (m_control) {
      // Reset hands back the count that is left after the Release. Anything but 0 means that a
      // test, or the control itself, still holds a reference.
      EXPECT_EQ(m_control.Reset(), 0u) << "the last Release ends the control";
    }
    // A delay of 0 asks COM to drop idle modules at once instead of after its usual wait. It has
    // to follow the Reset, since a living control keeps its module in use.
    CoFreeUnusedLibrariesEx(0, 0);
  }

  // The same control, driven without COM, for what the results should be.
  std::unique_ptr<HeadlessContainer> Reference() {
    // The reference starts from default state. A test must repeat on it every put and call it
    // makes on the COM control, or the two drift apart and later comparisons mean nothing.
    auto c = std::make_unique<HeadlessContainer>(std::make_unique<COrvaneCtrl>(), kWidth, kHeight);
    return c;
  }

  // Declared before m_control so that it is destroyed after it: an interface pointer must be
  // released while the apartment still exists.
  ComApartment m_com;
  Ptr<IDispatch> m_control;
};

// Walks the dispatch table of the reference and runs each entry on both controls. The entries
// change state as they go, so a result is comparable only because both sides have seen the same
// calls in the same order.
TEST_F(ClientTest, EveryMemberAnswersByNameAndNumberAsTheControlDoes) {
  std::unique_ptr<HeadlessContainer> reference = Reference();
  const DispatchTable table = reference->control().GetDispatchTable();
  for (const DispatchEntry& e : table) {
    // The table holds UTF-16 names, and wchar_t is 16 bits wide on Windows, so the cast changes
    // the type but not the data.
    const std::wstring name(reinterpret_cast<const wchar_t*>(e.name));
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_EQ(IdOfOrFail(m_control.get(), name.c_str()), e.dispid);
    std::wstring lower = name;
    // Automation names are case-insensitive, so the lower-case spelling has to give the same
    // number as the declared one.
    for (wchar_t& ch : lower) ch = static_cast<wchar_t>(towlower(ch));
    EXPECT_EQ(IdOfOrFail(m_control.get(), lower.c_str()), e.dispid);

    if (e.kind == DispatchKind::Property) {
      CallResult got = Call(m_control.get(), e.dispid, DISPATCH_PROPERTYGET, {});
      ASSERT_HRESULT_SUCCEEDED(got.hr);
      Variant expected, actual;
      ASSERT_EQ(reference->Invoke(e.dispid, kDispatchPropertyGet, {}, &expected), kS_OK);
      // The COM result is turned into the framework's own Variant first, so that both results are
      // compared in one type.
      ASSERT_HRESULT_SUCCEEDED(com::FromComValue(got.value, &actual));
      EXPECT_TRUE(actual == expected);
      VariantClear(&got.value);
      // A property without a put in the table is only read here; ReadyStateIsReadOnly covers what
      // a refused put reports.
      if (e.put) {
        // -1 is the automation value for true. It is sent as a VT_I2 even to a Bool property, so
        // the put also goes through the conversion to the declared type.
        const short value = e.type == VarType::Bool ? -1 : 2;
        CallResult put = Call(m_control.get(), e.dispid, DISPATCH_PROPERTYPUT, {I2(value)});
        EXPECT_HRESULT_SUCCEEDED(put.hr);
        // Keeps the reference in step with the control, because entries further down the table may
        // depend on this property.
        reference->Invoke(e.dispid, kDispatchPropertyPut, {Variant::I2(value)});
      }
      continue;
    }

    // Methods: one argument of each declared type, by reference where declared.
    std::vector<VARIANT> args;
    std::vector<Variant> refArgs;
    // Sized in full before the loop, because the VARIANTs built below keep pointers into it.
    // Growing it with push_back could move the elements and leave those pointers dangling. The
    // same holds for refExpected.
    std::vector<short> refValues(kMaxDispatchParams, 0);
    std::vector<std::int16_t> refExpected(kMaxDispatchParams, 0);
    for (int i = 0; i < e.paramCount; ++i) {
      const DispatchParam& p = e.params[i];
      if (p.byRef) {
        // Both sides start from the same number, 40 for the first argument and 41 for the second,
        // so an argument that the method reads, or leaves alone, still compares equal.
        refValues[i] = refExpected[i] = static_cast<short>(40 + i);
        VARIANT v;
        V_VT(&v) = VT_BYREF | VT_I2;
        V_I2REF(&v) = &refValues[i];
        args.push_back(v);
        refArgs.push_back(Variant::RefI2(&refExpected[i]));
      } else if (p.type == VarType::BStr) {
        args.push_back(Str(L"C:\\client"));
        refArgs.push_back(Variant::Str(u"C:\\client"));
      } else if (p.type == VarType::I4) {
        // 0x00FF00 is 65280, more than a 16-bit signed value can hold, so the argument has to
        // travel as a full VT_I4.
        args.push_back(I4(0x00FF00));
        refArgs.push_back(Variant::I4(0x00FF00));
      } else {
        // The value depends on the position, 5 for the first argument and 6 for the second, so
        // arguments passed in the wrong order can show up as a different result.
        args.push_back(I2(static_cast<short>(5 + i)));
        refArgs.push_back(Variant::I2(static_cast<std::int16_t>(5 + i)));
      }
    }
    CallResult got = Call(m_control.get(), e.dispid, DISPATCH_METHOD, args);
    ASSERT_HRESULT_SUCCEEDED(got.hr);
    Variant expected, actual;
    // Besides the result, this call fills refExpected through the references in refArgs, so it
    // must come before the comparison of the by-reference arguments.
    ASSERT_EQ(reference->Invoke(e.dispid, kDispatchMethod, refArgs, &expected), kS_OK);
    ASSERT_HRESULT_SUCCEEDED(com::FromComValue(got.value, &actual));
    EXPECT_TRUE(actual == expected) << "result of dispid " << e.dispid;
    for (int i = 0; i < e.paramCount; ++i) {
      if (e.params[i].byRef) {
        EXPECT_EQ(refValues[i], refExpected[i]) << "argument " << i;
      }
    }
    // The result may be a string, which belongs to the caller and has to be freed.
    VariantClear(&got.value);
  }
}

TEST_F(ClientTest, ArgumentsAreConvertedToTheDeclaredTypes) {
  const DISPID zoom = IdOfOrFail(m_control.get(), L"ZoomLevel");
  const DISPID x = IdOfOrFail(m_control.get(), L"xCenter");
  // The text "3" has to arrive as the number 3, the way a script or a page parameter may supply
  // it.
  EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), zoom, DISPATCH_PROPERTYPUT, {Str(L"3")}).hr);
  // Some automation clients cannot tell a property read from a call without arguments and send
  // both flags together, so the pair must work as a plain get. The answer is a VT_I2, whatever
  // type was put.
  CallResult r = Call(m_control.get(), zoom, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
  EXPECT_EQ(V_VT(&r.value), VT_I2);
  EXPECT_EQ(V_I2(&r.value), 3);
  // 1000.4 is rounded to the nearest whole number, so the property reads back 1000.
  EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), x, DISPATCH_PROPERTYPUT, {R8(1000.4)}).hr);
  r = Call(m_control.get(), x, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&r.value), 1000);

  // A value that cannot be converted fails the call and changes nothing.
  r = Call(m_control.get(), x, DISPATCH_PROPERTYPUT, {Str(L"not a number")});
  // The failure comes with the index of the offending argument. With a single argument that index
  // is 0.
  EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(r.argError, 0u);
  // 70000 is beyond 32767. It has to be refused as an overflow; cut down to 16 bits it would be
  // stored as 4464.
  r = Call(m_control.get(), x, DISPATCH_PROPERTYPUT, {I4(70000)});
  EXPECT_EQ(r.hr, DISP_E_OVERFLOW);
  const DISPID setCenter = IdOfOrFail(m_control.get(), L"SetCenter");
  // The first argument, 10, is fine and the second is not. IDispatch stores arguments in reverse,
  // so the second one has index 0.
  r = Call(m_control.get(), setCenter, DISPATCH_METHOD, {I2(10), Str(L"y")});
  EXPECT_EQ(r.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(r.argError, 0u) << "the position in rgvarg, last argument first";
  // Still 1000 and not 10: the method did not run with the one argument that could be converted.
  r = Call(m_control.get(), x, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&r.value), 1000);

  // Wrong calls.
  EXPECT_EQ(Call(m_control.get(), setCenter, DISPATCH_METHOD, {I2(1)}).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(m_control.get(), 999, DISPATCH_METHOD, {}).hr, DISP_E_MEMBERNOTFOUND);
  // GetIDsOfNames takes pointers to non-const text although the names are input, hence the cast.
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  // Starts at 0, so finding DISPID_UNKNOWN afterwards proves that the call wrote it.
  DISPID id = 0;
  EXPECT_EQ(m_control->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(ClientTest, ReadyStateIsReadOnly) {
  CallResult r = Call(m_control.get(), DISPID_READYSTATE, DISPATCH_PROPERTYPUT, {I4(4)});
  // DISP_E_EXCEPTION says no more than that the member raised an error. The actual code is in the
  // EXCEPINFO, which is why scode is checked as well.
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.excep.scode, static_cast<SCODE>(0x800A017F));
  // The strings of an EXCEPINFO belong to the caller. SysFreeString accepts null, so fields that
  // were left empty need no check.
  SysFreeString(r.excep.bstrSource);
  SysFreeString(r.excep.bstrDescription);
  SysFreeString(r.excep.bstrHelpFile);
  r = Call(m_control.get(), DISPID_READYSTATE, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_VT(&r.value), VT_I4);
  // The refused 4 left no trace; the state is still 1.
  EXPECT_EQ(V_I4(&r.value), 1);
}

// Covers both ways in which a caller can pass a reference: a typed pointer to a short, and a
// pointer to a whole VARIANT, whose type the control may replace.
TEST_F(ClientTest, ByReferenceArgumentsAreWrittenBack) {
  EXPECT_HRESULT_SUCCEEDED(
      Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetCenter"), DISPATCH_METHOD, {I2(1000), I2(800)}).hr);
  const DISPID getCenter = IdOfOrFail(m_control.get(), L"GetCenter");

  short x = 0;
  VARIANT inner;
  V_VT(&inner) = VT_I4;  // what a script's variable may hold
  V_I4(&inner) = 0;
  VARIANT a, b;
  V_VT(&a) = VT_BYREF | VT_I2;
  V_I2REF(&a) = &x;
  // A reference to a VARIANT leaves the type of the target open, unlike VT_BYREF | VT_I2 above,
  // where the storage is exactly one short.
  V_VT(&b) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&b) = &inner;
  EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), getCenter, DISPATCH_METHOD, {a, b}).hr);
  EXPECT_EQ(x, 1000);
  // The variable went in as a VT_I4 and comes back as a VT_I2: the type is written along with the
  // value. A write of the value alone would leave a wrong tag on it.
  EXPECT_EQ(V_VT(&inner), VT_I2);
  EXPECT_EQ(V_I2(&inner), 800);

  // CtrlToMap converts through the same references, like its X and Y forms.
  short px = 160, py = 120;
  // The VARIANTs a and b are used again with their by-reference types unchanged; only the storage
  // they point at is new. Here the references carry input too: 160 goes in as a control coordinate
  // and the map coordinate comes out in its place.
  V_I2REF(&a) = &px;
  VARIANT pyv = I2(py);
  V_VARIANTREF(&b) = &pyv;
  EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"CtrlToMap"), DISPATCH_METHOD, {a, b}).hr);
  // The literals are needed here, since px and pyv have already been overwritten with the
  // converted values.
  CallResult cx = Call(m_control.get(), IdOfOrFail(m_control.get(), L"CtrlToMapX"), DISPATCH_METHOD, {I2(160)});
  CallResult cy = Call(m_control.get(), IdOfOrFail(m_control.get(), L"CtrlToMapY"), DISPATCH_METHOD, {I2(120)});
  EXPECT_EQ(px, V_I2(&cx.value));
  EXPECT_EQ(V_I2(&pyv), V_I2(&cy.value));
}

// Queries every ordered pair of the 18 listed interfaces, 18 x 18 = 324, besides the identity
// check for each one. An interface added to the control belongs in this list.
TEST_F(ClientTest, QueryInterfaceFollowsTheRules) {
  const IID* iids[] = {&IID_IDispatch,         &IID_IProvideClassInfo,  &IID_IProvideClassInfo2,
                       &IID_IConnectionPointContainer, &IID_IOleObject, &IID_IOleInPlaceObject,
                       &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IViewObject,
                       &IID_IViewObject2,      &IID_IPersistStreamInit, &IID_IPersistStorage,
                       &IID_IPersistPropertyBag, &IID_ISpecifyPropertyPages, &IID_IPointerInactive,
                       &IID_IOleWindow,        &IID_IPersist,           &IID_IObjectSafety};
  Ptr<IUnknown> identity;
  // COM promises a stable pointer for IUnknown alone; other interfaces may answer with a different
  // pointer each time. Identity is therefore judged by this one.
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IUnknown, identity.OutVoid()));
  for (const IID* a : iids) {
    const std::wstring name = GuidText(*a);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    Ptr<IUnknown> pa;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(*a, pa.OutVoid()));
    // Identity: every interface leads to the same IUnknown.
    Ptr<IUnknown> unknown;
    ASSERT_HRESULT_SUCCEEDED(pa->QueryInterface(IID_IUnknown, unknown.OutVoid()));
    EXPECT_EQ(unknown.get(), identity.get());
    // Reflexive, symmetric and transitive: from any interface to any other and back.
    for (const IID* b : iids) {
      Ptr<IUnknown> pb;
      // Asked of pa and not of m_control, so that the QueryInterface reached through each
      // interface is put to the test.
      ASSERT_HRESULT_SUCCEEDED(pa->QueryInterface(*b, pb.OutVoid()));
      Ptr<IUnknown> back;
      EXPECT_HRESULT_SUCCEEDED(pb->QueryInterface(*a, back.OutVoid()));
    }
  }
  // The dispatch interface's own IID is IDispatch.
  Ptr<IDispatch> own;
  // A client that knows the control by its dispatch interface identifier asks for that identifier,
  // and must get a working IDispatch.
  EXPECT_HRESULT_SUCCEEDED(m_control->QueryInterface(ToGuid(kDiidDOrvane), own.OutVoid()));
  // A miss clears the out-parameter.
  void* sentinel = reinterpret_cast<void*>(0x1234);
  // The out-parameter starts as a non-null junk value, so the null found below must have been
  // written by the failing call.
  EXPECT_EQ(m_control->QueryInterface(IID_IOleCache, &sentinel), E_NOINTERFACE);
  EXPECT_EQ(sentinel, nullptr);
  // Without a place for the result the call has to report E_POINTER and not write through null.
  EXPECT_EQ(m_control->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

TEST_F(ClientTest, ClassInfoNamesTheEventInterface) {
  Ptr<IProvideClassInfo2> info;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IProvideClassInfo2, info.OutVoid()));
  GUID events{};
  // Hosts ask this way for the default event interface, without having to search the type
  // information for it.
  ASSERT_HRESULT_SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
  EXPECT_TRUE(com::SameGuid(events, kDiidDOrvaneEvents));
  Ptr<ITypeInfo> coclass;
  ASSERT_HRESULT_SUCCEEDED(info->GetClassInfo(coclass.Out()));
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(coclass->GetTypeAttr(&attr));
  EXPECT_TRUE(com::SameGuid(attr->guid, kClsidOrvane));
  // The TYPEATTR belongs to the type info that handed it out. It goes back through ReleaseTypeAttr
  // and not to an allocator, and before coclass is released.
  coclass->ReleaseTypeAttr(attr);
  Ptr<ITypeInfo> dispatchInfo;
  EXPECT_HRESULT_SUCCEEDED(m_control->GetTypeInfo(0, LOCALE_USER_DEFAULT, dispatchInfo.Out()));

  Ptr<ISpecifyPropertyPages> pages;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_ISpecifyPropertyPages, pages.OutVoid()));
  CAUUID ids{};
  ASSERT_HRESULT_SUCCEEDED(pages->GetPages(&ids));
  // Fatal, because the next line reads the first element of the array.
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_TRUE(com::SameGuid(ids.pElems[0], kClsidOrvanePropPage));
  // GetPages allocates the array with the COM task allocator and leaves it to the caller to free.
  CoTaskMemFree(ids.pElems);
}

// Each call pairs a member with a kind of access it does not have, or names no member at all. The
// answer must be DISP_E_MEMBERNOTFOUND in each case, also where the arguments would be wrong too:
// the member is looked up before its arguments are judged.
TEST_F(ClientTest, MembersOfTheWrongKindAreNotFound) {
  const DISPID zoomIn = IdOfOrFail(m_control.get(), L"ZoomIn");
  const DISPID setCenter = IdOfOrFail(m_control.get(), L"SetCenter");
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
  };
  std::vector<Case> cases;
  // There is no value to put here either, but the missing member kind is reported and not the
  // missing argument.
  cases.push_back({"a put to a method without parameters", zoomIn, DISPATCH_PROPERTYPUT, {}});
  cases.push_back({"a put to a method", zoomIn, DISPATCH_PROPERTYPUT, {I2(1)}});
  cases.push_back({"a put by reference to a method", setCenter, DISPATCH_PROPERTYPUTREF, {I2(1)}});
  cases.push_back({"an unknown member", 999, DISPATCH_METHOD, {I2(1)}});
  cases.push_back({"a put to an unknown member", 999, DISPATCH_PROPERTYPUT, {I2(1)}});
  cases.push_back({"a get of an unknown member", 30, DISPATCH_PROPERTYGET, {}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments are moved out, so each case can be run once only.
    CallResult r = Call(m_control.get(), c.id, c.flags, std::move(c.args));
    EXPECT_EQ(r.hr, DISP_E_MEMBERNOTFOUND) << std::hex << r.hr;
  }
  // A put without its named argument, to an unknown member, is still no member.
  VARIANT one = I2(1);
  // One argument and no named ones. A proper put names its value DISPID_PROPERTYPUT, so these
  // parameters are built by hand.
  DISPPARAMS unnamed{&one, nullptr, 1, 0};
  EXPECT_EQ(m_control->Invoke(999, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  CallResult zoom = Call(m_control.get(), IdOfOrFail(m_control.get(), L"ZoomLevel"), DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&zoom.value), 0) << "nothing ran";
}

TEST_F(ClientTest, EnumVerbsListsTheVerbsTheControlAnswers) {
  Ptr<IOleObject> ole;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IOleObject, ole.OutVoid()));
  Ptr<IEnumOLEVERB> verbs;
  // Compared with S_OK and not merely checked for success: OLE_S_USEREG is a success code too, and
  // would tell the host to read the verbs from the registry instead.
  ASSERT_EQ(ole->EnumVerbs(verbs.Out()), S_OK);
  ASSERT_TRUE(verbs);

  struct Expected {
    LONG verb;
    const wchar_t* name;
    DWORD attributes;
  };
  // The order counts as well, since the loop below compares entry by entry.
  // OLEVERBATTRIB_ONCONTAINERMENU marks the verbs that a container should offer in its own menu.
  const Expected expected[] = {
      {OLEIVERB_PRIMARY, L"&Edit", OLEVERBATTRIB_ONCONTAINERMENU},
      {OLEIVERB_PROPERTIES, L"&Properties...", OLEVERBATTRIB_ONCONTAINERMENU},
      {OLEIVERB_SHOW, L"Show", 0},
      {OLEIVERB_HIDE, L"Hide", OLEVERBATTRIB_NEVERDIRTIES},
      {OLEIVERB_UIACTIVATE, L"Activate", 0},
      {OLEIVERB_INPLACEACTIVATE, L"Activate in place", 0},
  };
  constexpr ULONG kCount = sizeof expected / sizeof expected[0];
  // Asked for more than there are: all of them, and S_FALSE.
  OLEVERB got[kCount + 2] = {};
  // A value that no call here can return, so a Next that forgets to report its count is noticed.
  ULONG fetched = 99;
  // Asks for 8 where 6 exist. S_FALSE means fewer than asked for, and the count tells how many
  // entries of the array are valid.
  EXPECT_EQ(verbs->Next(kCount + 2, got, &fetched), S_FALSE);
  // Fatal, because the loop reads names that exist only for the entries fetched.
  ASSERT_EQ(fetched, kCount);
  for (ULONG i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].lVerb, expected[i].verb);
    EXPECT_STREQ(got[i].lpszVerbName, expected[i].name);
    EXPECT_EQ(got[i].fuFlags, static_cast<DWORD>(MF_STRING | MF_ENABLED));
    EXPECT_EQ(got[i].grfAttribs, expected[i].attributes);
    // Each name is a separate allocation that passes to the caller with the entry.
    CoTaskMemFree(got[i].lpszVerbName);
  }
  EXPECT_EQ(verbs->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  // Reset, Skip and Clone keep their places apart.
  ASSERT_EQ(verbs->Reset(), S_OK);
  // Moves past the primary verb. The clone taken next starts at this place, so both enumerators
  // deliver Properties, each from its own position.
  ASSERT_EQ(verbs->Skip(1), S_OK);
  Ptr<IEnumOLEVERB> clone;
  ASSERT_EQ(verbs->Clone(clone.Out()), S_OK);
  OLEVERB one{};
  // The count pointer may be null when exactly one entry is asked for, as S_OK or S_FALSE then
  // says it all.
  ASSERT_EQ(clone->Next(1, &one, nullptr), S_OK);
  EXPECT_EQ(one.lVerb, OLEIVERB_PROPERTIES);
  CoTaskMemFree(one.lpszVerbName);
  ASSERT_EQ(verbs->Next(1, &one, nullptr), S_OK);
  EXPECT_EQ(one.lVerb, OLEIVERB_PROPERTIES);
  CoTaskMemFree(one.lpszVerbName);
  // The original stands at its third entry with 4 left, so skipping 6 runs off the end.
  EXPECT_EQ(verbs->Skip(kCount), S_FALSE);
  EXPECT_EQ(verbs->Next(2, &one, nullptr), E_INVALIDARG) << "two asked for with no count to report";
  // The clone ends by itself while the original lives on, so neither enumerator keeps the other
  // alive.
  EXPECT_EQ(clone.Reset(), 0u);
  EXPECT_EQ(verbs.Reset(), 0u);

  // Every listed verb but Properties (which opens a modal frame) is one
  // DoVerb answers; without a site the activation verbs cannot go in place,
  // but none is an unknown verb.
  for (const Expected& e : expected) {
    if (e.verb == OLEIVERB_PROPERTIES) continue;
    SCOPED_TRACE(e.verb);
    // There is no site, parent window or rectangle, so the activation verbs may fail; what matters
    // is the kind of failure.
    const HRESULT hr = ole->DoVerb(e.verb, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_NE(hr, E_NOTIMPL);
    // OLEOBJ_S_INVALIDVERB is a success code, so a check for failure would miss it.
    EXPECT_NE(hr, OLEOBJ_S_INVALIDVERB);
  }
}

// The client of the registry stays with the control; what a host may point
// it at depends on whether its container declared the callers untrusted.
class SafetyTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Map 0 block 512 is cell (8..15, 0..7); cell (9, 3) is index 25.
    m_client.Map("map0.mul", testing::MapFileBuilder(1024).SetCell(512, 25, {0x10, 42}));
    // The text is copied within this statement, while the path returned by PathOf still exists.
    m_mapPath = std::wstring(reinterpret_cast<const wchar_t*>(m_client.PathOf("map0.mul").c_str()));
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IObjectSafety, m_safety.OutVoid()));
  }
  void TearDown() override {
    // Has to come before the base TearDown, which expects the last reference to the control to be
    // its own. Left to the member's destructor, the release would come too late.
    m_safety.Reset();
    ClientTest::TearDown();
  }
  // Reads the one cell that SetUp gave the altitude 42, so 42 means that the control is reading
  // the test's map file.
  short Height() {
    CallResult r = Call(m_control.get(), IdOfOrFail(m_control.get(), L"GetMapHeight"), DISPATCH_METHOD,
                        {I2(9), I2(3)});
    EXPECT_HRESULT_SUCCEEDED(r.hr);
    return V_I2(&r.value);
  }
  // Returns the whole CallResult, because a refusal shows as VARIANT_FALSE in the value of a call
  // that otherwise succeeds.
  CallResult SetCustomMulPath(short index, const std::wstring& path) {
    return Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetCustomMulPath"), DISPATCH_METHOD,
                {I2(index), Str(path.c_str())});
  }
  std::wstring GetCustomMulPath(short index) {
    CallResult r = Call(m_control.get(), IdOfOrFail(m_control.get(), L"GetCustomMulPath"), DISPATCH_METHOD,
                        {I2(index)});
    // A null BSTR stands for the empty string. The text is copied before VariantClear frees it.
    std::wstring path = V_BSTR(&r.value) ? V_BSTR(&r.value) : L"";
    VariantClear(&r.value);
    return path;
  }

  // A member and not a local of SetUp, so that the builder lives as long as the control that reads
  // its files.
  testing::ClientBuilder m_client;
  std::wstring m_mapPath;
  Ptr<IObjectSafety> m_safety;
};

TEST_F(SafetyTest, OptionsAreSupportedOnAutomationAndPersistence) {
  const IID* supported[] = {&IID_IDispatch, &IID_IPersistPropertyBag, &IID_IPersistStreamInit,
                            &IID_IPersistStorage};
  // The two options are separate bits, so each can be masked and set without touching the other.
  const DWORD both = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
  for (const IID* iid : supported) {
    const std::wstring name = GuidText(*iid);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    DWORD offered = 0, enabled = 99;
    ASSERT_EQ(m_safety->GetInterfaceSafetyOptions(*iid, &offered, &enabled), S_OK);
    EXPECT_EQ(offered, both);
    // Still 0 in the later rounds, although the earlier ones turned both options on for other
    // interfaces: the options are kept for each interface by itself.
    EXPECT_EQ(enabled, 0u);
    // The second argument selects the bits to change and the third gives their values. With both
    // selected and only the data bit given, the caller bit is set to off.
    ASSERT_EQ(m_safety->SetInterfaceSafetyOptions(*iid, both, INTERFACESAFE_FOR_UNTRUSTED_DATA), S_OK);
    ASSERT_EQ(m_safety->GetInterfaceSafetyOptions(*iid, &offered, &enabled), S_OK);
    EXPECT_EQ(enabled, static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_DATA));
    // Only the masked options change.
    ASSERT_EQ(m_safety->SetInterfaceSafetyOptions(*iid, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                  INTERFACESAFE_FOR_UNTRUSTED_CALLER), S_OK);
    ASSERT_EQ(m_safety->GetInterfaceSafetyOptions(*iid, &offered, &enabled), S_OK);
    // The second call selected the caller bit alone, so the data bit from the first is still there
    // and the two add up to both.
    EXPECT_EQ(enabled, both);
    // An option the control does not know is refused, and nothing changes.
    EXPECT_EQ(m_safety->SetInterfaceSafetyOptions(*iid, 0x10, 0x10), E_FAIL);
    ASSERT_EQ(m_safety->GetInterfaceSafetyOptions(*iid, &offered, &enabled), S_OK);
    EXPECT_EQ(enabled, both);
  }
  // Both start at 99, so the zeros expected after the refusal show that a failing call clears its
  // outputs.
  DWORD offered = 99, enabled = 99;
  EXPECT_EQ(m_safety->GetInterfaceSafetyOptions(IID_IOleObject, &offered, &enabled), E_NOINTERFACE);
  EXPECT_EQ(offered, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(m_safety->SetInterfaceSafetyOptions(IID_IOleObject, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER), E_NOINTERFACE);
  EXPECT_EQ(m_safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
}

TEST_F(SafetyTest, ATrustedHostReadsACustomMapFile) {
  CallResult r = SetCustomMulPath(0, m_mapPath);
  ASSERT_HRESULT_SUCCEEDED(r.hr);
  EXPECT_EQ(V_BOOL(&r.value), VARIANT_TRUE);
  // The getter gives back the path exactly as it was set, which the test for untrusted callers
  // relies on when it compares paths before and after.
  EXPECT_EQ(GetCustomMulPath(0), m_mapPath);
  EXPECT_EQ(Height(), 42);
  // Untrusted data alone (a page's parameters) leaves the caller trusted.
  ASSERT_EQ(m_safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                INTERFACESAFE_FOR_UNTRUSTED_DATA), S_OK);
  // The same call has to succeed again: it is the caller option that restricts paths, not the data
  // option.
  r = SetCustomMulPath(0, m_mapPath);
  EXPECT_EQ(V_BOOL(&r.value), VARIANT_TRUE);
}

TEST_F(SafetyTest, AnUntrustedCallerReadsNoFileOfItsChoosing) {
  // Path and height are recorded while the caller is still trusted. After the refusals both must
  // be unchanged, and the height must not be the 42 of the test's file.
  const std::wstring before = GetCustomMulPath(0);
  const short heightBefore = Height();
  ASSERT_EQ(m_safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER), S_OK);
  CallResult r = SetCustomMulPath(0, m_mapPath);
  // The refusal is an ordinary result: the call succeeds and its value is a Boolean false.
  // SetClientPath below raises an error instead.
  ASSERT_HRESULT_SUCCEEDED(r.hr);
  EXPECT_EQ(V_VT(&r.value), VT_BOOL);
  EXPECT_EQ(V_BOOL(&r.value), VARIANT_FALSE);
  EXPECT_EQ(GetCustomMulPath(0), before);
  EXPECT_EQ(Height(), heightBefore) << "the map file of the caller's choosing is not read";
  EXPECT_NE(Height(), 42);

  // SetClientPath fails with an error the script sees, and changes nothing.
  std::wstring folder(reinterpret_cast<const wchar_t*>(m_client.ClientDirectory().c_str()));
  r = Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetClientPath"), DISPATCH_METHOD, {Str(folder.c_str())});
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.excep.scode, CTL_E_PERMISSIONDENIED);
  // Fatal, because a std::wstring must not be built from a null pointer.
  ASSERT_NE(r.excep.bstrDescription, nullptr);
  EXPECT_NE(std::wstring(r.excep.bstrDescription).find(L"Permission denied"), std::wstring::npos);
  EXPECT_STREQ(r.excep.bstrSource, L"Orvane Control");
  SysFreeString(r.excep.bstrSource);
  SysFreeString(r.excep.bstrDescription);
  SysFreeString(r.excep.bstrHelpFile);
  EXPECT_EQ(GetCustomMulPath(0), before);
  EXPECT_NE(Height(), 42);

  // Everything else still answers.
  EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetCenter"), DISPATCH_METHOD,
                                {I2(100), I2(200)}).hr);
  CallResult x = Call(m_control.get(), IdOfOrFail(m_control.get(), L"xCenter"), DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&x.value), 100);

  // The container may trust its callers again.
  ASSERT_EQ(m_safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER, 0), S_OK);
  // The mask in the call above named the caller bit and the value was 0, which switches that
  // option off. The path refused earlier is now accepted and its file read.
  r = SetCustomMulPath(0, m_mapPath);
  EXPECT_EQ(V_BOOL(&r.value), VARIANT_TRUE);
  EXPECT_EQ(Height(), 42);
}

// A parent window for in-place activation.
class ParentWindow {
 public:
  // STATIC is a window class of the system, so none has to be registered. The window lacks
  // WS_VISIBLE and stays hidden, which does not hinder messages sent to it directly.
  ParentWindow() {
    m_hwnd = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the parent also destroys any child window still in it.
  ~ParentWindow() { DestroyWindow(m_hwnd); }
  HWND hwnd() const { return m_hwnd; }

 private:
  HWND m_hwnd;
};

// Goes through the life of an embedded control in order: site, event connection, inactive mouse
// moves, in-place activation, window messages, frozen events, then everything undone in turn.
TEST_F(ClientTest, MouseMessagesToTheWindowReachTheSinkAsEvents) {
  ParentWindow parent;
  ASSERT_NE(parent.hwnd(), nullptr);
  const RECT position{0, 0, kWidth, kHeight};
  // The site and the sink are plain locals that count references but are not freed by them. The
  // inner block releases the interface pointers first, so that the counts checked at the end show
  // what the control itself still holds.
  InPlaceSite site(parent.hwnd(), position);
  EventSink sink(ToGuid(kDiidDOrvaneEvents));
  {
    Ptr<IOleObject> ole;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IOleObject, ole.OutVoid()));
    ASSERT_HRESULT_SUCCEEDED(ole->SetClientSite(&site));
    Ptr<IConnectionPointContainer> container;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()));
    Ptr<IConnectionPoint> point;
    ASSERT_HRESULT_SUCCEEDED(container->FindConnectionPoint(ToGuid(kDiidDOrvaneEvents), point.Out()));
    DWORD cookie = 0;
    ASSERT_HRESULT_SUCCEEDED(point->Advise(&sink, &cookie));

    // While inactive, the container forwards mouse moves in its own
    // coordinates; the control reports them in its own.
    Ptr<IPointerInactive> inactive;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPointerInactive, inactive.OutVoid()));
    const RECT bounds{100, 50, 100 + kWidth, 50 + kHeight};
    // The point is given in container coordinates. With the bounds starting at (100, 50), (130,
    // 70) becomes (30, 20) in the control, and MK_SHIFT arrives as the 4 in the second argument.
    EXPECT_HRESULT_SUCCEEDED(inactive->OnInactiveMouseMove(&bounds, 130, 70, MK_SHIFT));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].dispid, DISPID_MOUSEMOVE);
    EXPECT_EQ(sink.events[0].args, (std::vector<long>{0, 4, 30, 20}));
    // Emptied so that the expected list below can be compared from index 0.
    sink.events.clear();

    ASSERT_HRESULT_SUCCEEDED(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, parent.hwnd(), &position));
    EXPECT_EQ(site.inPlaceActivations, 1);
    Ptr<IOleInPlaceObject> inPlace;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()));
    HWND window = nullptr;
    ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&window));
    ASSERT_NE(window, nullptr);
    // The window has to be a child of the one passed to DoVerb, or it would not move and vanish
    // with its host.
    EXPECT_EQ(GetParent(window), parent.hwnd());

    // SendMessageW returns after the window has handled the message, so the events are in the sink
    // without running a message loop.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));  // same place: nothing
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(11, 21));
    SendMessageW(window, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(12, 22));
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(13, 23));
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(14, 24));
    SendMessageW(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(15, 25));
    SendMessageW(window, WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(16, 26));

    // Nine messages give seven events: the repeated move and the middle button press are silent.
    // The first argument holds button bits, left 1, right 2, middle 16, so left and right together
    // are 3. The second holds the Shift bit alone, so MK_CONTROL on the left release gives 0.
    const std::vector<ReceivedEvent> expected = {
        {DISPID_MOUSEMOVE, {0, 0, 5, 6}},  {DISPID_MOUSEDOWN, {1, 4, 10, 20}},
        {DISPID_MOUSEMOVE, {3, 0, 11, 21}}, {DISPID_MOUSEUP, {1, 0, 12, 22}},
        {DISPID_MOUSEDOWN, {2, 0, 13, 23}}, {DISPID_MOUSEUP, {2, 0, 14, 24}},
        {DISPID_MOUSEMOVE, {16, 0, 16, 26}},
    };
    ASSERT_EQ(sink.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sink.events[i].dispid, expected[i].dispid);
      EXPECT_EQ(sink.events[i].args, expected[i].args);
    }
    // The click made the control UI active.
    EXPECT_EQ(site.uiActivations, 1);

    // Frozen events are not delivered.
    Ptr<IOleControl> control;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IOleControl, control.OutVoid()));
    control->FreezeEvents(TRUE);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    control->FreezeEvents(FALSE);
    // The size is checked after thawing, so the press was dropped and not merely kept back for
    // later delivery.
    EXPECT_EQ(sink.events.size(), expected.size());

    EXPECT_HRESULT_SUCCEEDED(point->Unadvise(cookie));
    // A cookie is good for one Unadvise; using it again must be reported and must not disturb
    // another connection.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    // Ends in-place activation and destroys the window, although interface pointers to the control
    // are still held.
    EXPECT_HRESULT_SUCCEEDED(ole->Close(OLECLOSE_NOSAVE));
    EXPECT_EQ(site.inPlaceDeactivations, 1);
    EXPECT_FALSE(IsWindow(window));
    // Starts as a non-null handle, so the null below shows that the failing call cleared it.
    HWND none = reinterpret_cast<HWND>(1);
    EXPECT_EQ(inPlace->GetWindow(&none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    // Makes the control let go of the site. Without this step the site's count could not be 0 at
    // the end of the test.
    EXPECT_HRESULT_SUCCEEDED(ole->SetClientSite(nullptr));
  }
  EXPECT_EQ(sink.refs(), 0u);
  EXPECT_EQ(site.refs(), 0u);
}

// Printing hosts draw into very large bounds. Bounds whose size is no
// 32-bit number, or is negative, end the paint without drawing; bounds of
// more pixels than a frame may have (whose byte count would wrap a 32-bit
// size_t, or exceed any address space) draw the top-left part that fits.
// Either way the host goes on and the control still paints.
TEST_F(ClientTest, HugeBoundsFailThePaintAndNothingElse) {
  testing::ClientBuilder client;
  WriteTestClient(client);
  const std::u16string directory = client.ClientDirectory();
  ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetClientPath"), DISPATCH_METHOD,
                                {Str(reinterpret_cast<const wchar_t*>(directory.c_str()))}).hr);
  const struct {
    const wchar_t* name;
    short value;
  } view[] = {{L"MapFile", 2}, {L"xCenter", 1000}, {L"yCenter", 800}};
  for (const auto& v : view) {
    ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), v.name), DISPATCH_PROPERTYPUT,
                                  {I2(v.value)}).hr);
  }
  // Places a marker on the very cell the view is centred on, so that the final paint has a known
  // pixel to look for.
  ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"AddDrawObject"), DISPATCH_METHOD,
                                {I2(1000), I2(800), I2(2), I2(3), I4(0x0000FF)}).hr);
  Ptr<IViewObject> viewObject;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IViewObject, viewObject.OutVoid()));

  // A pixel that still has this colour was not painted.
  constexpr std::uint32_t kFill = 0x00FF00FF;
  // One small surface serves all the cases that must draw nothing, so a stray pixel from any of
  // them would still show in the later ones.
  DibDc dc(64, 64, kFill);
  struct Case {
    const char* what;
    RECTL bounds;
  };
  // The first width is 2^31 - 1 - (-2^31) = 2^32 - 1, which no 32-bit integer can hold as a signed
  // value; the second case gives negative sizes.
  const Case cases[] = {
      {"width and height at the ends of 32 bits", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {"inverted", {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}},
  };
  const Case larger[] = {
      // 65536 x 21848 x 3 bytes is 2^32 + 524288: in 32 bits the count would wrap.
      {"a byte count that wraps", {0, 0, 65536, 21848}},
      {"a row count that wraps at zoom -4", {0, 0, 21848, 65536}},
      // 3.2 GB: no 32-bit process has that much in one piece.
      {"a frame beyond the address space", {0, 0, 40000, 27000}},
  };
  // Typed as short because the value goes into I2. Both orientations of the large bounds run at
  // both zoom levels.
  for (short zoom : {short{0}, short{-4}}) {
    ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"ZoomLevel"), DISPATCH_PROPERTYPUT,
                                  {I2(zoom)}).hr);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " at zoom " << zoom);
      // The call must report success although nothing is painted, so that a printing host does not
      // take it for an error.
      EXPECT_HRESULT_SUCCEEDED(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.dc(),
                                                &c.bounds, nullptr, nullptr, 0));
      EXPECT_EQ(dc.Pixel(10, 10), kFill) << "nothing is drawn";
    }
    for (const Case& c : larger) {
      SCOPED_TRACE(::testing::Message() << c.what << " at zoom " << zoom);
      // A new surface for each case: what an earlier case painted must not pass for the result of
      // this one.
      DibDc part(64, 64, kFill);
      EXPECT_HRESULT_SUCCEEDED(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, part.dc(),
                                                &c.bounds, nullptr, nullptr, 0));
      EXPECT_NE(part.Pixel(10, 10), kFill) << "the top-left part that fits is drawn";
    }
  }
  // The control still paints at its own size (which its conversions
  // use), markers included.
  DibDc whole(kWidth, kHeight, kFill);
  const RECTL own{0, 0, kWidth, kHeight};
  ASSERT_HRESULT_SUCCEEDED(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, whole.dc(), &own,
                                            nullptr, nullptr, 0));
  EXPECT_NE(whole.Pixel(10, 10), kFill);
  CallResult x = Call(m_control.get(), IdOfOrFail(m_control.get(), L"MapToCtrlX"), DISPATCH_METHOD, {I2(1000)});
  CallResult y = Call(m_control.get(), IdOfOrFail(m_control.get(), L"MapToCtrlY"), DISPATCH_METHOD, {I2(800)});
  // Fatal, since Pixel below is asked for exactly this position, which has to lie on the surface.
  ASSERT_TRUE(V_I2(&x.value) >= 0 && V_I2(&x.value) < kWidth && V_I2(&y.value) >= 0 && V_I2(&y.value) < kHeight);
  // The colour is read back in the form in which AddDrawObject took it.
  EXPECT_EQ(whole.Pixel(V_I2(&x.value), V_I2(&y.value)), 0x0000FFu) << "the marker";
}

TEST_F(ClientTest, DrawsTheSamePixelsAsTheHeadlessRender) {
  // An odd size, so that the strips beyond the last whole block show too.
  constexpr int w = 203, h = 117;
  constexpr std::uint32_t kFill = 0x00FF00FF;
  const struct {
    const wchar_t* name;
    short value;
  } view[] = {{L"MapFile", 2}, {L"ZoomLevel", 1}, {L"xCenter", 1000}, {L"yCenter", 800}, {L"DrawStatics", -1}};
  testing::ClientBuilder client;
  WriteTestClient(client);
  const std::u16string directory = client.ClientDirectory();
  VARIANT path = Str(reinterpret_cast<const wchar_t*>(directory.c_str()));
  ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetClientPath"), DISPATCH_METHOD, {path}).hr);
  // From here on each setting goes to both controls, so that a differing pixel can come only from
  // the way they draw.
  std::unique_ptr<HeadlessContainer> reference = Reference();
  reference->Resize(w, h);
  reference->Call(u"SetClientPath", {Variant::Str(directory)});
  for (const auto& v : view) {
    EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), v.name), DISPATCH_PROPERTYPUT, {I2(v.value)}).hr);
    reference->Put(reinterpret_cast<const char16_t*>(v.name), Variant::I2(v.value));
  }
  EXPECT_HRESULT_SUCCEEDED(
      Call(m_control.get(), IdOfOrFail(m_control.get(), L"AddDrawObject"), DISPATCH_METHOD,
           {I2(1000), I2(800), I2(1), I2(3), I4(0x0000FF)}).hr);
  reference->Call(u"AddDrawObject", {Variant::I2(1000), Variant::I2(800), Variant::I2(1), Variant::I2(3), Variant::I4(0x0000FF)});

  Ptr<IViewObject> viewObject;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IViewObject, viewObject.OutVoid()));
  // Both surfaces begin with the same fill, so the strips that neither side paints compare equal.
  DibDc dc(w, h, kFill);
  const RECTL bounds{0, 0, w, h};
  ASSERT_HRESULT_SUCCEEDED(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.dc(),
                                            &bounds, nullptr, nullptr, 0));
  platform::MemoryDeviceContext expected(w, h, kFill);
  reference->Paint(expected, Rect{0, 0, w, h});
  int differing = 0, drawn = 0, coloured = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      differing += dc.Pixel(x, y) != expected.Pixel(x, y);
      drawn += dc.Pixel(x, y) != kFill;
      // Counts pixels that are neither untouched nor black.
      coloured += dc.Pixel(x, y) != kFill && dc.Pixel(x, y) != 0;
    }
  }
  // Agreement alone would also hold for two empty frames, which is why the painted and the
  // coloured pixels are counted too.
  EXPECT_EQ(differing, 0);
  // The frame covers the whole blocks of the view, 200 x 112 pixels, and
  // shows the client's colours.
  EXPECT_EQ(drawn, 200 * 112);
  // 203 x 117 is cut to multiples of 8, 25 x 8 = 200 and 14 x 8 = 112. That leaves 23751 - 22400 =
  // 1351 pixels unpainted, and more than half of the rest must show map colours and not black.
  EXPECT_GT(coloured, drawn / 2);
  // Only the content aspect was drawn above; a request for an icon must be refused with the proper
  // code, even with a usable surface and bounds.
  EXPECT_EQ(viewObject->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc.dc(), &bounds, nullptr,
                             nullptr, 0),
            DV_E_DVASPECT);
}

TEST_F(ClientTest, DrawsAndAnswersHeightsOnAPackedClient) {
  // The test client with varied tiles and altitudes, once plain and once as a current
  // client whose map file lies in a packed container (chunks of 4,096
  // blocks, so that block columns straddle two; shuffled; several table
  // blocks). The control draws and answers the packed one as the plain one.
  testing::ClientBuilder plain, packed;
  WriteTestClient(plain);
  WriteTestClient(packed);
  std::ifstream in(plain.directory() / "map2.mul", std::ios::binary);
  std::vector<std::uint8_t> map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before plain.File writes a file of the same name, as Windows may refuse to replace one
  // that is still open.
  in.close();
  // A block is a header of 4 bytes and then 64 cells of 3 bytes, the tile in the first two and the
  // altitude in the third. The condition leaves out an incomplete block at the end.
  for (std::size_t at = 0; at + kMapBlockSize <= map.size(); at += kMapBlockSize) {
    for (int k = 0; k < kCellsPerBlock; ++k) {
      // Changes the low byte of the tile to a value from 1 to 15 that depends on the block and the
      // row. Cell 17 of block 20 lies in row 2: (20 + 2) % 15 + 1 = 8. A block taken from the
      // wrong place is thus likely to look different.
      map[at + 4 + 3 * k] = static_cast<std::uint8_t>(1 + (at / kMapBlockSize + k / 8) % 15);
      map[at + 4 + 3 * k + 2] = static_cast<std::uint8_t>((at / 7 + k) % 200);
    }
  }
  // The plain client gets the same altered bytes that are packed below; the comparison rests on
  // this.
  plain.File("map2.mul", map);
  tools::PackOptions options;
  options.tableCapacity = 4;
  // The plain map file is removed, so that the container is the one source of this map in the
  // packed client.
  packed.Remove("map2.mul").File("Map2LegacyMUL.uop", tools::PackMapFile(map, 2, options));

  constexpr int w = 160, h = 96;
  const std::u16string directory = packed.ClientDirectory();
  VARIANT path = Str(reinterpret_cast<const wchar_t*>(directory.c_str()));
  ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), L"SetClientPath"), DISPATCH_METHOD, {path}).hr);
  std::unique_ptr<HeadlessContainer> reference = Reference();
  reference->Resize(w, h);
  reference->Call(u"SetClientPath", {Variant::Str(plain.ClientDirectory())});
  Ptr<IViewObject> viewObject;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IViewObject, viewObject.OutVoid()));
  // Block column 20 (cells 160..167) holds blocks 4000..4199, across the
  // end of chunk 0.
  const struct {
    // Chunk 0 ends with block 4095. In column 20 block 4096 is row 96, which begins at y = 768, so
    // this column is read from two chunks.
    short zoom, x, y;
  } views[] = {{-3, 1000, 800}, {0, 164, 800}, {1, 1000, 800}, {3, 164, 700}, {6, 167, 650}};
  for (const auto& v : views) {
    SCOPED_TRACE(::testing::Message() << "zoom " << v.zoom << " at " << v.x << "," << v.y);
    // The elements must all have one type for the loop to accept the list, hence short{2} and
    // short{-1} beside the short fields of v.
    for (const auto& [name, value] : {std::pair{L"MapFile", short{2}}, std::pair{L"ZoomLevel", v.zoom},
                                      std::pair{L"xCenter", v.x}, std::pair{L"yCenter", v.y},
                                      std::pair{L"DrawStatics", short{-1}}}) {
      EXPECT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), name), DISPATCH_PROPERTYPUT, {I2(value)}).hr);
      reference->Put(reinterpret_cast<const char16_t*>(name), Variant::I2(value));
    }
    DibDc dc(w, h, 0x00FF00FF);
    const RECTL bounds{0, 0, w, h};
    ASSERT_HRESULT_SUCCEEDED(viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.dc(),
                                              &bounds, nullptr, nullptr, 0));
    platform::MemoryDeviceContext expected(w, h, 0x00FF00FF);
    reference->Paint(expected, Rect{0, 0, w, h});
    int differing = 0, coloured = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        differing += dc.Pixel(x, y) != expected.Pixel(x, y);
        coloured += dc.Pixel(x, y) != 0x00FF00FF && dc.Pixel(x, y) != 0;
      }
    }
    EXPECT_EQ(differing, 0);
    // Guards against both sides agreeing on a frame that shows nothing of the map.
    EXPECT_GT(coloured, 0);
  }
  const DISPID height = IdOfOrFail(m_control.get(), L"GetMapHeight");
  int nonzero = 0;
  // (160, 0) is in block 4000 and (167, 1599) in block 4199, the two ends of the column that spans
  // chunks 0 and 1. (168, 5) is in block 4200, the first of the next column.
  for (const auto& [x, y] : {std::pair{1000, 800}, std::pair{160, 0}, std::pair{167, 1599},
                             std::pair{168, 5}, std::pair{2303, 1599}, std::pair{811, 777}}) {
    SCOPED_TRACE(::testing::Message() << "height at " << x << "," << y);
    CallResult r = Call(m_control.get(), height, DISPATCH_METHOD,
                        {I2(static_cast<short>(x)), I2(static_cast<short>(y))});
    ASSERT_HRESULT_SUCCEEDED(r.hr);
    ASSERT_EQ(V_VT(&r.value), VT_I2);
    Variant expected;
    reference->Call(u"GetMapHeight", {Variant::I2(static_cast<std::int16_t>(x)), Variant::I2(static_cast<std::int16_t>(y))}, &expected);
    EXPECT_EQ(V_I2(&r.value), expected.GetI2());
    nonzero += V_I2(&r.value) != 0;
  }
  // More than three of the six heights must differ from 0, or a client that failed to load could
  // pass by answering 0 on both sides.
  EXPECT_GT(nonzero, 3);
}

// The five saved properties of a control, read through IDispatch.
std::vector<long> SavedProperties(IDispatch* d) {
  std::vector<long> values;
  // The order of the names is the order of the numbers in kSaved and must change together with it.
  for (const wchar_t* name : {L"DrawStatics", L"xCenter", L"yCenter", L"ZoomLevel", L"MapFile"}) {
    CallResult r = Call(d, IdOfOrFail(d, name), DISPATCH_PROPERTYGET, {});
    // Brings the Boolean and the shorts to one type. True becomes -1, the same number that was
    // put. Source and target may be the same VARIANT.
    VariantChangeType(&r.value, &r.value, 0, VT_I4);
    values.push_back(V_I4(&r.value));
  }
  return values;
}

// Gives m_control five settings and creates a second control with defaults. The tests save from
// the first and load into the second, so values that match kSaved must have come through the saved
// data.
class PersistenceTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    const struct {
      const wchar_t* name;
      short value;
    } view[] = {{L"MapFile", 2}, {L"xCenter", 1000}, {L"yCenter", 800}, {L"ZoomLevel", 3}, {L"DrawStatics", -1}};
    for (const auto& v : view) {
      ASSERT_HRESULT_SUCCEEDED(Call(m_control.get(), IdOfOrFail(m_control.get(), v.name), DISPATCH_PROPERTYPUT, {I2(v.value)}).hr);
    }
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDispatch, m_copy.OutVoid()));
  }
  void TearDown() override {
    // The copy is released before the base ends the apartment's other control, and nothing else
    // may still refer to it.
    EXPECT_EQ(m_copy.Reset(), 0u);
    ClientTest::TearDown();
  }
  // DrawStatics, xCenter, yCenter, ZoomLevel and MapFile, in the order SavedProperties reads them.
  const std::vector<long> kSaved = {-1, 1000, 800, 3, 2};
  Ptr<IDispatch> m_copy;
};

TEST_F(PersistenceTest, StreamSaveAndLoad) {
  Ptr<IPersistStreamInit> source, target;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPersistStreamInit, source.OutVoid()));
  ASSERT_HRESULT_SUCCEEDED(m_copy->QueryInterface(IID_IPersistStreamInit, target.OutVoid()));
  // S_OK means changed and S_FALSE unchanged. Both are success codes, so the exact value has to be
  // compared.
  EXPECT_EQ(source->IsDirty(), S_OK);
  Ptr<IStream> stream;
  // With TRUE the stream owns its memory and frees it on the last Release.
  ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  // TRUE asks the control to count itself as saved, which the next line checks.
  ASSERT_HRESULT_SUCCEEDED(source->Save(stream.get(), TRUE));
  EXPECT_EQ(source->IsDirty(), S_FALSE);
  ULARGE_INTEGER end{}, sizeMax{};
  // Moving by 0 from the current position reports where the stream stands, here the number of
  // bytes written.
  ASSERT_HRESULT_SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end));
  ASSERT_HRESULT_SUCCEEDED(source->GetSizeMax(&sizeMax));
  // Containers reserve space by GetSizeMax, so the record may not be longer; here it is exactly
  // that long.
  EXPECT_EQ(end.QuadPart, sizeMax.QuadPart);
  // The container's own data follows; loading takes only the control's.
  const char trailer[] = "container data";
  ASSERT_HRESULT_SUCCEEDED(stream->Write(trailer, sizeof trailer, nullptr));

  ASSERT_HRESULT_SUCCEEDED(target->InitNew());
  ASSERT_HRESULT_SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  ASSERT_HRESULT_SUCCEEDED(target->Load(stream.get()));
  ULARGE_INTEGER position{};
  ASSERT_HRESULT_SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position));
  // Load must stop where Save stopped, or the container would read its own data from the wrong
  // place.
  EXPECT_EQ(position.QuadPart, end.QuadPart);
  EXPECT_EQ(SavedProperties(m_copy.get()), kSaved);
  // Freshly loaded values match the stored ones, so the container is not asked to save them again.
  EXPECT_EQ(target->IsDirty(), S_FALSE);

  // A damaged record loads nothing.
  Ptr<IStream> damaged;
  ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, damaged.Out()));
  ASSERT_HRESULT_SUCCEEDED(damaged->Write("ORVP", 4, nullptr));
  // Back to the start, so that Load meets the four bytes and then the end of the stream.
  ASSERT_HRESULT_SUCCEEDED(damaged->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  EXPECT_HRESULT_FAILED(target->Load(damaged.get()));
  EXPECT_EQ(target->Load(static_cast<IStream*>(nullptr)), E_POINTER);
}

TEST_F(PersistenceTest, StorageSaveAndLoad) {
  // Keeps the compound file in memory, so the test leaves nothing on disk.
  Ptr<ILockBytes> bytes;
  ASSERT_HRESULT_SUCCEEDED(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Out()));
  Ptr<IStorage> storage;
  ASSERT_HRESULT_SUCCEEDED(StgCreateDocfileOnILockBytes(
      bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.Out()));
  Ptr<IPersistStorage> source, target;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPersistStorage, source.OutVoid()));
  ASSERT_HRESULT_SUCCEEDED(m_copy->QueryInterface(IID_IPersistStorage, target.OutVoid()));
  ASSERT_HRESULT_SUCCEEDED(source->Save(storage.get(), TRUE));
  // Ends the state that Save began, in which the control may not write to the storage. Null means
  // that it stays with the storage it had.
  ASSERT_HRESULT_SUCCEEDED(source->SaveCompleted(nullptr));
  ASSERT_HRESULT_SUCCEEDED(target->Load(storage.get()));
  EXPECT_EQ(SavedProperties(m_copy.get()), kSaved);
}

TEST_F(PersistenceTest, PropertyBagSaveAndLoad) {
  Ptr<IPersistPropertyBag> source, target;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPersistPropertyBag, source.OutVoid()));
  ASSERT_HRESULT_SUCCEEDED(m_copy->QueryInterface(IID_IPersistPropertyBag, target.OutVoid()));
  {
    // In a scope of its own so that the reference count can be checked after both operations: the
    // control may use the bag during a call but not keep it.
    PropertyBag bag;
    // The last TRUE asks for all properties, also those at their defaults, so every name must be
    // found in the bag.
    ASSERT_HRESULT_SUCCEEDED(source->Save(&bag, TRUE, TRUE));
    for (const wchar_t* name : {L"DrawStatics", L"xCenter", L"yCenter", L"ZoomLevel", L"MapFile"}) {
      EXPECT_NE(bag.Find(name), nullptr) << "saved under its name";
    }
    ASSERT_HRESULT_SUCCEEDED(target->Load(&bag, nullptr));
    EXPECT_EQ(SavedProperties(m_copy.get()), kSaved);
    EXPECT_EQ(bag.refs(), 0u);
  }
  // A web page's parameters are text; missing ones take their defaults.
  PropertyBag text;
  text.Set(L"MapFile", Str(L"3"));
  text.Set(L"xCenter", Str(L"3000"));
  text.Set(L"yCenter", Str(L"1000"));
  ASSERT_HRESULT_SUCCEEDED(target->Load(&text, nullptr));
  // The bag lacks DrawStatics and ZoomLevel, so both go back to 0 from the -1 and 3 loaded before.
  // On map 3 an x of 3000 reads back as 1280, while the y of 1000 is kept.
  EXPECT_EQ(SavedProperties(m_copy.get()), (std::vector<long>{0, 1280, 1000, 0, 3}));
}

// Checks by turns that a class factory, a control and a server lock each keep the module loaded
// without help from the others.
TEST(Module, UnloadsOnlyWhenEverythingIsReleased) {
  ComApartment com;
  Ptr<IClassFactory> factory;
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(ToGuid(kClsidOrvane), CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, factory.OutVoid()));
  // GetModuleHandleW adds no reference. The handle and the function taken from it stay valid
  // because nothing in this test asks COM to free its modules.
  HMODULE module = GetModuleHandleW(OcxPath().c_str());
  ASSERT_NE(module, nullptr);
  auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, control.OutVoid()));
  EXPECT_EQ(factory.Reset(), 0u);
  // The factory is gone, so here the control alone keeps the module in use.
  EXPECT_EQ(canUnload(), S_FALSE);
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(ToGuid(kClsidOrvane), CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, factory.OutVoid()));
  EXPECT_HRESULT_SUCCEEDED(factory->LockServer(TRUE));
  EXPECT_EQ(factory.Reset(), 0u);
  EXPECT_EQ(control.Reset(), 0u);
  // Factory and control have both ended; the lock counts for the module and outlives the factory
  // through which it was set.
  EXPECT_EQ(canUnload(), S_FALSE) << "still locked";
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(ToGuid(kClsidOrvane), CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, factory.OutVoid()));
  // A new factory object can undo the lock, since the lock is not tied to the object that set it.
  // Each LockServer(TRUE) needs its FALSE, or the module stays loaded.
  EXPECT_HRESULT_SUCCEEDED(factory->LockServer(FALSE));
  EXPECT_EQ(factory.Reset(), 0u);
  EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace orvane::com_test
