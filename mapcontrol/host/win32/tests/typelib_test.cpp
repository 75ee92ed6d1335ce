// The type library in ORVANE.OCX against the control's dispatch and event
// tables: every member with its DISPID, name, kind, types and help string,
// so that the contract is written once in the tables and the IDL follows.

#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// The cast relies on wchar_t being 16 bits wide, as it is on Windows.
std::wstring Wide(const char16_t* s) { return std::wstring(reinterpret_cast<const wchar_t*>(s)); }

// Returns the help string or the name of a member, or of the type itself for MEMBERID_NIL. A
// missing text and a failed call both give an empty string, so a comparison with real text fails
// instead of reading null.
std::wstring Doc(ITypeInfo* info, MEMBERID id, bool helpString) {
  BSTR name = nullptr, doc = nullptr;
  info->GetDocumentation(id, &name, &doc, nullptr, nullptr);
  std::wstring out = helpString ? (doc ? doc : L"") : (name ? name : L"");
  SysFreeString(name);
  SysFreeString(doc);
  return out;
}

// The automation type a description names, with aliases resolved.
VARTYPE Resolve(ITypeInfo* info, const TYPEDESC& t) {
  // Built-in types, VT_PTR among them, are returned as they are. A user-defined type that is no
  // alias, or that cannot be followed, gives VT_ILLEGAL, so the comparison in the test fails.
  if (t.vt != VT_USERDEFINED) return t.vt;
  ITypeInfo* ref = nullptr;
  if (FAILED(info->GetRefTypeInfo(t.hreftype, &ref))) return VT_ILLEGAL;
  TYPEATTR* attr = nullptr;
  VARTYPE vt = VT_ILLEGAL;
  if (SUCCEEDED(ref->GetTypeAttr(&attr))) {
    // The recursion passes ref and not info, because a type reference has meaning only within the
    // type info it came from. The attributes are released afterwards, since tdescAlias lies inside
    // them.
    if (attr->typekind == TKIND_ALIAS) vt = Resolve(ref, attr->tdescAlias);
    ref->ReleaseTypeAttr(attr);
  }
  ref->Release();
  return vt;
}

// Gives each test the library as it is stored in the module, and a control compiled into the test
// program whose tables it is compared with.
class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // REGKIND_NONE loads the library from the file without registering it, so these tests neither
    // need nor change the registry's entry for it.
    ASSERT_HRESULT_SUCCEEDED(LoadTypeLibEx(OcxPath().c_str(), REGKIND_NONE, m_lib.Out()));
  }
  // Returns a reference the caller owns, or null after a recorded failure. The tests store it
  // through Ptr::Out and assert on it before use.
  ITypeInfo* Info(const Guid& guid) {
    ITypeInfo* info = nullptr;
    EXPECT_HRESULT_SUCCEEDED(m_lib->GetTypeInfoOfGuid(ToGuid(guid), &info));
    return info;
  }

  Ptr<ITypeLib> m_lib;
  // Supplies the dispatch and event tables only. The control created from ORVANE.OCX is a separate
  // object, made in the live test.
  COrvaneCtrl m_control;
};

TEST_F(TypeLibTest, LibraryIdentity) {
  TLIBATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(m_lib->GetLibAttr(&attr));
  EXPECT_TRUE(com::SameGuid(attr->guid, kLibidOrvaneLib));
  EXPECT_EQ(attr->wMajorVerNum, kVersionMajor);
  EXPECT_EQ(attr->wMinorVerNum, kVersionMinor);
  EXPECT_EQ(attr->lcid, 1033u);
  EXPECT_TRUE(attr->wLibFlags & LIBFLAG_FCONTROL);
  m_lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr, helpFile = nullptr;
  // Index -1 asks for the documentation of the library itself.
  ASSERT_HRESULT_SUCCEEDED(m_lib->GetDocumentation(-1, &name, &doc, nullptr, &helpFile));
  EXPECT_STREQ(name, L"ORVANELib");
  EXPECT_STREQ(doc, L"Orvane ActiveX Control module");
  // Searched for and not compared whole, so a directory in front of the file name does not matter.
  EXPECT_NE(std::wstring(helpFile ? helpFile : L"").find(L"Orvane.hlp"), std::wstring::npos);
  SysFreeString(name);
  SysFreeString(doc);
  SysFreeString(helpFile);
}

TEST_F(TypeLibTest, DispatchInterfaceMatchesTheDispatchTable) {
  Ptr<ITypeInfo> info;
  *info.Out() = Info(kDiidDOrvane);
  ASSERT_TRUE(info);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDISPATCHABLE);
  // Copied out because the attributes are released before the loop that needs the counts.
  const UINT vars = attr->cVars;
  const UINT funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  EXPECT_EQ(Doc(info.get(), MEMBERID_NIL, true), L"Dispatch interface for Orvane Control");

  // The table mixes properties and methods, while the library numbers variables and functions
  // separately, so each kind has its own index. A table of property, method, property is compared
  // with variable 0, function 0 and variable 1. The order within a kind is therefore part of what
  // is tested.
  UINT properties = 0, methods = 0;
  for (const DispatchEntry& e : m_control.GetDispatchTable()) {
    SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
    if (e.kind == DispatchKind::Property) {
      // Properties are variables, in table order, ReadyState first.
      ASSERT_LT(properties, vars);
      VARDESC* var = nullptr;
      ASSERT_HRESULT_SUCCEEDED(info->GetVarDesc(properties++, &var));
      EXPECT_EQ(var->memid, e.dispid);
      EXPECT_EQ(var->varkind, VAR_DISPATCH);
      EXPECT_EQ(Resolve(info.get(), var->elemdescVar.tdesc), com::ComType(e.type));
      // A property without a put function in the table must be marked read-only in the library,
      // and one with a put must not be.
      EXPECT_EQ((var->wVarFlags & VARFLAG_FREADONLY) != 0, e.put == nullptr);
      info->ReleaseVarDesc(var);
      EXPECT_EQ(Doc(info.get(), e.dispid, false), Wide(e.name));
      continue;
    }
    ASSERT_LT(methods, funcs);
    FUNCDESC* func = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(methods++, &func));
    EXPECT_EQ(func->memid, e.dispid);
    EXPECT_EQ(func->invkind, INVOKE_FUNC);
    EXPECT_EQ(func->funckind, FUNC_DISPATCH);
    // A method that returns nothing is Empty in the table but VT_VOID in the library. Other types
    // go through ComType.
    EXPECT_EQ(Resolve(info.get(), func->elemdescFunc.tdesc),
              e.type == VarType::Empty ? VARTYPE{VT_VOID} : com::ComType(e.type));
    // Fatal, because the loop indexes the library's parameter array by the table's count.
    ASSERT_EQ(func->cParams, e.paramCount);
    for (int i = 0; i < e.paramCount; ++i) {
      SCOPED_TRACE(i);
      const TYPEDESC& t = func->lprgelemdescParam[i].tdesc;
      // The library describes a by-reference parameter as VT_PTR to its type, so the pointer is
      // checked first and then the type behind it.
      if (e.params[i].byRef) {
        ASSERT_EQ(t.vt, VT_PTR);
        EXPECT_EQ(Resolve(info.get(), *t.lptdesc), com::ComType(e.params[i].type));
      } else {
        EXPECT_EQ(Resolve(info.get(), t), com::ComType(e.params[i].type));
      }
    }
    // GetNames puts the member's own name first and the parameters after it. A method with two
    // parameters has three names, and names[1] belongs to params[0]. Slots left null are harmless
    // to SysFreeString.
    BSTR names[kMaxDispatchParams + 1] = {};
    UINT count = 0;
    EXPECT_HRESULT_SUCCEEDED(info->GetNames(e.dispid, names, kMaxDispatchParams + 1, &count));
    EXPECT_EQ(count, static_cast<UINT>(e.paramCount + 1));
    EXPECT_STREQ(names[0], Wide(e.name).c_str());
    for (UINT i = 1; i < count; ++i) EXPECT_STREQ(names[i], Wide(e.params[i - 1].name).c_str());
    for (BSTR n : names) SysFreeString(n);
    info->ReleaseFuncDesc(func);
    EXPECT_EQ(Doc(info.get(), e.dispid, true), Wide(e.helpString));
  }
  // The loop shows that each table entry is in the library. These totals show that the library has
  // nothing beyond the table.
  EXPECT_EQ(properties, vars);
  EXPECT_EQ(methods, funcs);
}

// The live control, created from the module as a host creates it, against
// the library it ships: every member the library describes has the
// library's DISPID by name, and every DISPID the control answers is one the
// library describes. A call with a named argument probes a DISPID without
// running it: a member refuses the named argument, an unknown DISPID is no
// member.
TEST_F(TypeLibTest, LiveControlAnswersTheLibrarysDispids) {
  // Declared before the interface pointers so that it is destroyed after them, also when an
  // assertion leaves the test early: they must be released before OleUninitialize.
  ComApartment apartment;
  ASSERT_HRESULT_SUCCEEDED(apartment.result());
  HMODULE module = LoadLibraryW(OcxPath().c_str());
  ASSERT_NE(module, nullptr);
  using GetClassObjectFunction = ::HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  const FARPROC exported = GetProcAddress(module, "DllGetClassObject");
  // Taking the class factory from the export goes round the registry, so the object is certain to
  // come from the file beside the test program.
  const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(reinterpret_cast<void*>(exported));
  ASSERT_NE(getClassObject, nullptr);
  Ptr<IClassFactory> factory;
  ASSERT_HRESULT_SUCCEEDED(getClassObject(ToGuid(kClsidOrvane), IID_IClassFactory, factory.OutVoid()));
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, control.OutVoid()));

  Ptr<ITypeInfo> info;
  *info.Out() = Info(kDiidDOrvane);
  ASSERT_TRUE(info);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  // Collects the DISPIDs of functions and variables alike, since the control answers both through
  // the same Invoke.
  std::vector<MEMBERID> members;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* func = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(i, &func));
    members.push_back(func->memid);
    info->ReleaseFuncDesc(func);
  }
  for (UINT i = 0; i < attr->cVars; ++i) {
    VARDESC* var = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetVarDesc(i, &var));
    members.push_back(var->memid);
    info->ReleaseVarDesc(var);
  }
  info->ReleaseTypeAttr(attr);
  ASSERT_FALSE(members.empty());

  std::set<DISPID> described;
  for (const MEMBERID memid : members) {
    std::wstring name = Doc(info.get(), memid, false);
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    // insert reports false for a DISPID already in the set, which would mean that two members
    // share it.
    EXPECT_TRUE(described.insert(memid).second) << "a second member with DISPID " << memid;
    EXPECT_EQ(IdOf(control.get(), name.c_str()), memid);
  }

  // Standard DISPIDs lie between -1000 and 0, the control's own above.
  constexpr DISPID kLowest = -1000;
  constexpr DISPID kHighest = 1000;
  // The set is ordered, so its two ends are the lowest and highest DISPID in the library. A member
  // outside the limits would never be probed below.
  EXPECT_GE(*described.begin(), kLowest);
  EXPECT_LE(*described.rbegin(), kHighest);
  std::set<DISPID> answered;
  for (DISPID id = kLowest; id <= kHighest; ++id) {
    VARIANT argument;
    VariantInit(&argument);
    // The single argument is also the single named one. It is VT_EMPTY and holds nothing to clear.
    DISPID named = 1;
    DISPPARAMS params{&argument, &named, 1, 1};
    const ::HRESULT hr = control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
                                         DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, nullptr,
                                         nullptr, nullptr);
    // Any result but DISP_E_MEMBERNOTFOUND counts as an answer, and an answer must be the refusal.
    // Another code could mean that the member had run.
    if (hr != DISP_E_MEMBERNOTFOUND) {
      EXPECT_EQ(hr, DISP_E_NONAMEDARGS) << "DISPID " << id;
      answered.insert(id);
    }
  }
  // Checked in both directions, so the two sets have to be equal, and each difference is reported
  // with its DISPID.
  for (const DISPID id : answered) EXPECT_TRUE(described.count(id)) << "DISPID " << id << " is not in the library";
  for (const DISPID id : described) EXPECT_TRUE(answered.count(id)) << "DISPID " << id << " is not answered";

  // Release must return 0: neither the name lookups nor the 2001 probes may leave a reference
  // behind. The pointers are then empty and their destructors do nothing.
  EXPECT_EQ(control.Reset(), 0u);
  EXPECT_EQ(factory.Reset(), 0u);
}

TEST_F(TypeLibTest, EventInterfaceMatchesTheEventTable) {
  Ptr<ITypeInfo> info;
  *info.Out() = Info(kDiidDOrvaneEvents);
  ASSERT_TRUE(info);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // Unlike the dispatch interface, the event interface must not be hidden.
  EXPECT_FALSE(attr->wTypeFlags & TYPEFLAG_FHIDDEN);
  const UINT funcs = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  EXPECT_EQ(Doc(info.get(), MEMBERID_NIL, true), L"Event interface for Orvane Control");

  const EventTable events = m_control.GetEventTable();
  // Fatal, because the loop uses one index for both. Events must come in the same order in the
  // table and in the library.
  ASSERT_EQ(funcs, events.size());
  for (UINT i = 0; i < funcs; ++i) {
    const EventEntry& e = events[i];
    SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
    FUNCDESC* func = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(i, &func));
    EXPECT_EQ(func->memid, e.dispid);
    ASSERT_EQ(func->cParams, e.paramCount);
    for (int p = 0; p < e.paramCount; ++p) {
      // Aliases are resolved here, so a coordinate type counts as the integer behind it. Which
      // alias it is, the next test checks.
      EXPECT_EQ(Resolve(info.get(), func->lprgelemdescParam[p].tdesc), com::ComType(e.params[p]));
    }
    // Room for the event's name and four parameters, as many as the mouse event below has. An
    // event with more would need a larger array for its names to be compared in full.
    BSTR names[5] = {};
    UINT count = 0;
    info->GetNames(e.dispid, names, 5, &count);
    EXPECT_STREQ(names[0], Wide(e.name).c_str());
    for (UINT p = 1; p < count; ++p) EXPECT_STREQ(names[p], Wide(e.paramNames[p - 1]).c_str());
    for (BSTR n : names) SysFreeString(n);
    info->ReleaseFuncDesc(func);
  }
}

// The mouse events' coordinate types are stdole's own: an alias of a
// signed 32-bit integer with stdole's GUID, in stdole, not a private copy.
TEST_F(TypeLibTest, MouseCoordinatesAreStdoleTypes) {
  // stdole2.tlb, which every system registers.
  const GUID kLibidStdole = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // In the order of the parameters: x is parameter 2 of the event and y is parameter 3, after the
  // button and shift state.
  const struct {
    const wchar_t* name;
    GUID guid;
  } types[] = {
      {L"OLE_XPOS_PIXELS", {0x66504302, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}}},
      {L"OLE_YPOS_PIXELS", {0x66504303, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}}},
  };
  Ptr<ITypeInfo> info;
  *info.Out() = Info(kDiidDOrvaneEvents);
  ASSERT_TRUE(info);
  const DISPID mouseDown = -605;
  UINT index = 0;
  Ptr<ITypeInfo2> info2;
  // Finding a function by its DISPID takes ITypeInfo2, which the plain ITypeInfo does not offer.
  ASSERT_HRESULT_SUCCEEDED(info->QueryInterface(IID_ITypeInfo2, info2.OutVoid()));
  ASSERT_HRESULT_SUCCEEDED(info2->GetFuncIndexOfMemId(mouseDown, INVOKE_FUNC, &index));
  FUNCDESC* func = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(index, &func));
  ASSERT_EQ(func->cParams, 4);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const TYPEDESC& t = func->lprgelemdescParam[2 + p].tdesc;
    // The unresolved type is examined on purpose. Resolve gives VT_I4 for stdole's alias, for a
    // private alias and for a plain long, and so could not tell them apart.
    ASSERT_EQ(t.vt, VT_USERDEFINED);
    Ptr<ITypeInfo> ref;
    ASSERT_HRESULT_SUCCEEDED(info->GetRefTypeInfo(t.hreftype, ref.Out()));
    EXPECT_EQ(Doc(ref.get(), MEMBERID_NIL, false), types[p].name);
    TYPEATTR* attr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(ref->GetTypeAttr(&attr));
    EXPECT_EQ(attr->typekind, TKIND_ALIAS);
    EXPECT_EQ(attr->tdescAlias.vt, VT_I4);
    EXPECT_TRUE(IsEqualGUID(attr->guid, types[p].guid)) << GuidText(attr->guid);
    ref->ReleaseTypeAttr(attr);
    Ptr<ITypeLib> lib;
    UINT where = 0;
    // Asks the referenced type which library defines it. For an imported type that is stdole and
    // not the library under test.
    ASSERT_HRESULT_SUCCEEDED(ref->GetContainingTypeLib(lib.Out(), &where));
    TLIBATTR* libAttr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(lib->GetLibAttr(&libAttr));
    EXPECT_TRUE(IsEqualGUID(libAttr->guid, kLibidStdole)) << GuidText(libAttr->guid);
    lib->ReleaseTLibAttr(libAttr);
  }
  info->ReleaseFuncDesc(func);
  // And the library defines no copies of its own.
  for (const auto& type : types) {
    ITypeInfo* found[1] = {};
    MEMBERID ids[1] = {};
    USHORT count = 1;
    std::wstring name = type.name;
    // On input count is the room in the arrays, on output the number of matches, and 0 is wanted.
    // The name is copied because FindName takes a writable buffer.
    ASSERT_HRESULT_SUCCEEDED(m_lib->FindName(name.data(), 0, found, ids, &count));
    EXPECT_EQ(count, 0) << "a private " << std::string(name.begin(), name.end());
    if (count > 0 && found[0]) found[0]->Release();
  }
}

TEST_F(TypeLibTest, CoclassNamesBothInterfaces) {
  Ptr<ITypeInfo> info;
  *info.Out() = Info(kClsidOrvane);
  ASSERT_TRUE(info);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCONTROL);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  // Fatal, because the loop below asks for exactly two interfaces.
  ASSERT_EQ(attr->cImplTypes, 2);
  info->ReleaseTypeAttr(attr);
  EXPECT_EQ(Doc(info.get(), MEMBERID_NIL, false), L"Orvane");
  EXPECT_EQ(Doc(info.get(), MEMBERID_NIL, true), L"Orvane Control");
  const struct {
    Guid iid;
    int flags;
  } impl[] = {{kDiidDOrvane, IMPLTYPEFLAG_FDEFAULT},
              {kDiidDOrvaneEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    INT flags = 0;
    ASSERT_HRESULT_SUCCEEDED(info->GetImplTypeFlags(i, &flags));
    // The flags are compared whole, so an additional one fails too. The source flag marks the
    // interface the control calls on its host, and the default flag appears once in each
    // direction.
    EXPECT_EQ(flags, impl[i].flags);
    HREFTYPE ref = 0;
    // An implemented interface is reached in two steps: its index gives a reference, and the
    // reference gives the type info that holds the GUID.
    ASSERT_HRESULT_SUCCEEDED(info->GetRefTypeOfImplType(i, &ref));
    Ptr<ITypeInfo> iface;
    ASSERT_HRESULT_SUCCEEDED(info->GetRefTypeInfo(ref, iface.Out()));
    TYPEATTR* a = nullptr;
    ASSERT_HRESULT_SUCCEEDED(iface->GetTypeAttr(&a));
    EXPECT_TRUE(com::SameGuid(a->guid, impl[i].iid));
    iface->ReleaseTypeAttr(a);
  }
}

}  // namespace
}  // namespace orvane::com_test
