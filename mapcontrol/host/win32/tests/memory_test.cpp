// A host that fills its process's memory through the automation surface:
// the address space is reserved down to the last free block, so the heap
// can grow no further, and markers are added until the control says memory
// ran out. The control must answer E_OUTOFMEMORY, not end the process, and
// work normally once memory is free again. The same holds for the other
// calls that need memory: a string returned, a path stored, an event fired
// and a save to a stream, each made while the heap has nothing left (the
// test takes its last free blocks too).
//
// A 64-bit address space is too large to fill: the 64-bit test runs under
// an address-space limit of the process (prlimit, see CMakeLists.txt), and
// reserves no more than kMaxBallast, so that without the limit it fails
// instead of reserving terabytes.

#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_resource_ids.h"
#include "mapcontrol/host/win32/tests/com_fakes.h"
#include "mapcontrol/host/win32/tests/test_client.h"
#include "mapcontrol/host/win32/tests/test_support.h"
#include "mapcontrol/platform/device_context.h"
#include "testing/client_builder.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// Every free block of the address space, reserved; kept in a fixed table
// so that keeping them needs no heap.
class AddressSpaceBallast {
 public:
  // False when kMaxBallast was reserved and the address space still had room.
  bool ReserveAll() {
    for (SIZE_T size = SIZE_T{1} << 30; size >= 64 * 1024; size /= 2) {
      while (m_count < kMaxBlocks) {
        if (m_reserved + size > kMaxBallast) return false;
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (block == nullptr) break;
        m_blocks[m_count++] = block;
        m_reserved += size;
      }
    }
    return true;
  }
  void ReleaseAll() {
    while (m_count > 0) VirtualFree(m_blocks[--m_count], 0, MEM_RELEASE);
    m_reserved = 0;
  }
  ~AddressSpaceBallast() { ReleaseAll(); }
  std::size_t count() const { return m_count; }

 private:
  static constexpr std::size_t kMaxBlocks = 1 << 16;
  static constexpr std::uint64_t kMaxBallast = std::uint64_t{16} << 30;
  void* m_blocks[kMaxBlocks];
  std::size_t m_count = 0;
  std::uint64_t m_reserved = 0;
};

// AddDrawObject(x, y, 1, 1, 0) by Invoke, with nothing of the test's on
// the heap.
HRESULT AddMarker(IDispatch* control, DISPID id, short x, VARIANT* result) {
  VARIANT args[5];
  // Automation passes arguments last first.
  V_VT(&args[0]) = VT_I4, V_I4(&args[0]) = 0;
  V_VT(&args[1]) = VT_I2, V_I2(&args[1]) = 1;
  V_VT(&args[2]) = VT_I2, V_I2(&args[2]) = 1;
  V_VT(&args[3]) = VT_I2, V_I2(&args[3]) = 7;
  V_VT(&args[4]) = VT_I2, V_I2(&args[4]) = x;
  DISPPARAMS params{args, nullptr, 5, 0};
  VariantInit(result);
  return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr,
                         nullptr);
}

AddressSpaceBallast g_ballast;

// The heap's last free blocks, taken once the address space is reserved,
// largest first; kept in a fixed table.
class HeapEater {
 public:
  void EatAll() {
    for (std::size_t size = std::size_t{1} << 20; size >= 8; size /= 2) {
      while (m_count < kMaxBlocks) {
        void* block = std::malloc(size);
        if (block == nullptr) break;
        m_sizes[m_count] = size;
        m_blocks[m_count++] = block;
      }
    }
  }
  void ReleaseAll() {
    while (m_count > 0) std::free(m_blocks[--m_count]);
  }
  // Gives back the smallest blocks taken, at least `bytes` of them: room
  // for small things, in pieces, and none for a large one.
  void ReleaseSmallest(std::size_t bytes) {
    std::size_t freed = 0;
    for (std::size_t size = 8; size <= (std::size_t{1} << 20) && freed < bytes; size *= 2) {
      for (std::size_t i = m_count; i > 0 && freed < bytes; --i) {
        if (m_blocks[i - 1] != nullptr && m_sizes[i - 1] == size) {
          std::free(m_blocks[i - 1]);
          m_blocks[i - 1] = nullptr;
          freed += size;
        }
      }
    }
  }
  ~HeapEater() { ReleaseAll(); }

 private:
  static constexpr std::size_t kMaxBlocks = 1 << 20;
  void* m_blocks[kMaxBlocks];
  std::size_t m_sizes[kMaxBlocks];
  std::size_t m_count = 0;
};

HeapEater g_eater;

// Runs `calls` with the address space reserved and the heap taken, then
// gives everything back. False when the address space could not be filled.
template <typename Calls>
bool WhileExhausted(Calls calls) {
  if (!g_ballast.ReserveAll()) {
    g_ballast.ReleaseAll();
    return false;
  }
  g_eater.EatAll();
  calls();
  g_eater.ReleaseAll();
  g_ballast.ReleaseAll();
  return true;
}

// A call by Invoke with arguments given last first, with nothing of the
// test's on the heap.
HRESULT InvokeRaw(IDispatch* control, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
  DISPPARAMS params{args, nullptr, count, 0};
  if (result) VariantInit(result);
  return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// SetCustomMulPath(slot, path); `path` stays the caller's.
HRESULT SetPath(IDispatch* control, DISPID id, short slot, BSTR path, VARIANT* result) {
  VARIANT args[2];
  V_VT(&args[0]) = VT_BSTR, V_BSTR(&args[0]) = path;
  V_VT(&args[1]) = VT_I2, V_I2(&args[1]) = slot;
  return InvokeRaw(control, id, DISPATCH_METHOD, args, 2, result);
}

HRESULT GetPath(IDispatch* control, DISPID id, short slot, VARIANT* result) {
  VARIANT arg;
  V_VT(&arg) = VT_I2, V_I2(&arg) = slot;
  return InvokeRaw(control, id, DISPATCH_METHOD, &arg, 1, result);
}

bool IsText(const VARIANT& v, const wchar_t* text) {
  return V_VT(&v) == VT_BSTR && V_BSTR(&v) != nullptr && std::wcscmp(V_BSTR(&v), text) == 0;
}

// Counts the MouseMove events it receives; lives on the test's stack and
// needs no heap.
class CountingSink : public EventSinkBase {
 public:
  CountingSink() : EventSinkBase(ToGuid(kDiidDOrvaneEvents)) {}
  int moves = 0;

 protected:
  void OnEvent(DISPID id, const DISPPARAMS& params) override {
    if (id == DISPID_MOUSEMOVE && params.cArgs == 4) ++moves;
  }
};

// A bag that holds ZoomLevel as the text "3", as a page's parameter does;
// it has nothing else.
class ZoomBag : public IPropertyBag {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyBag)) {
      *ppv = static_cast<IPropertyBag*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (name == nullptr || _wcsicmp(name, L"ZoomLevel") != 0) return E_INVALIDARG;
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = SysAllocString(L"3");
    return V_BSTR(value) ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
};

// What the calls made while memory was exhausted answered.
struct ExhaustedAnswers {
  HRESULT getPath = S_OK;
  bool gotPath = false;  // the string answered was the path kept
  HRESULT putPath = S_OK;
  bool pathStored = false;
  HRESULT mouseMove = S_OK;
  int moves = 0;
  HRESULT save = S_OK;
  HRESULT load = S_OK;
  HRESULT verbs = S_OK;
  HRESULT points = S_OK;
};

// A control with a long custom path in slot 0, a sink on its events, and
// a stream with room for a save, all made while memory was plentiful.
class ControlMemoryExhausted : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kFirstPath =
      L"C:\\a folder with a long name for a client of the game\\under another long folder\\map0.mul";
  static constexpr const wchar_t* kSecondPath =
      L"C:\\another folder with a long name for a client\\and one more long folder name\\map0.mul";

  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDispatch, m_control.OutVoid()));
    m_set = IdOf(m_control.get(), L"SetCustomMulPath");
    m_get = IdOf(m_control.get(), L"GetCustomMulPath");
    ASSERT_NE(m_set, DISPID_UNKNOWN);
    ASSERT_NE(m_get, DISPID_UNKNOWN);
    m_first = SysAllocString(kFirstPath);
    m_second = SysAllocString(kSecondPath);
    VARIANT result;
    ASSERT_EQ(SetPath(m_control.get(), m_set, 0, m_first, &result), S_OK);

    Ptr<IConnectionPointContainer> container;
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()));
    ASSERT_HRESULT_SUCCEEDED(container->FindConnectionPoint(ToGuid(kDiidDOrvaneEvents), m_point.Out()));
    ASSERT_HRESULT_SUCCEEDED(m_point->Advise(&m_sink, &m_cookie));
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPointerInactive, m_inactive.OutVoid()));
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPersistStreamInit, m_persist.OutVoid()));
    ASSERT_HRESULT_SUCCEEDED(m_persist->InitNew());
    ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, m_stream.Out()));
    ULARGE_INTEGER room;
    room.QuadPart = 64 * 1024;
    ASSERT_HRESULT_SUCCEEDED(m_stream->SetSize(room));
  }

  void TearDown() override {
    if (m_point) m_point->Unadvise(m_cookie);
    m_point.Reset();
    m_inactive.Reset();
    m_persist.Reset();
    m_stream.Reset();
    m_control.Reset();
    SysFreeString(m_first);
    SysFreeString(m_second);
    EXPECT_EQ(m_sink.refs(), 0u);
  }

  HRESULT MouseMove(LONG x) {
    const RECT bounds{0, 0, 320, 240};
    return m_inactive->OnInactiveMouseMove(&bounds, x, 20, 0);
  }

  HRESULT SaveFromStart() {
    LARGE_INTEGER start{};
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return m_persist->Save(m_stream.get(), FALSE);
  }

  ComApartment m_com;
  Ptr<IDispatch> m_control;
  DISPID m_set = DISPID_UNKNOWN;
  DISPID m_get = DISPID_UNKNOWN;
  BSTR m_first = nullptr;
  BSTR m_second = nullptr;
  CountingSink m_sink;
  Ptr<IConnectionPoint> m_point;
  DWORD m_cookie = 0;
  Ptr<IPointerInactive> m_inactive;
  Ptr<IPersistStreamInit> m_persist;
  Ptr<IStream> m_stream;
};

constexpr const char* kNoLimit = "the address space has more than 16 GiB free: run under an address-space limit";

// A record saved at zoom level 0 is loaded over zoom level 3: it loads
// whole, or not at all.
TEST_F(ControlMemoryExhausted, LoadedFromStreamOrLeftAsItWas) {
  ASSERT_EQ(SaveFromStart(), S_OK);
  const DISPID zoom = IdOf(m_control.get(), L"ZoomLevel");
  ASSERT_EQ(Call(m_control.get(), zoom, DISPATCH_PROPERTYPUT, {I2(3)}).hr, S_OK);
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] {
    LARGE_INTEGER start{};
    m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
    a.load = m_persist->Load(m_stream.get());
  })) << kNoLimit;
  std::printf("while exhausted Load answered 0x%08lX\n", static_cast<unsigned long>(a.load));
  EXPECT_TRUE(a.load == S_OK || a.load == E_OUTOFMEMORY) << std::hex << a.load;
  CallResult level = Call(m_control.get(), zoom, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(level.hr, S_OK);
  EXPECT_EQ(V_I2(&level.value), a.load == S_OK ? 0 : 3);
  LARGE_INTEGER start{};
  ASSERT_HRESULT_SUCCEEDED(m_stream->Seek(start, STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(m_persist->Load(m_stream.get()), S_OK);
  level = Call(m_control.get(), zoom, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&level.value), 0);
}

// A bag's ZoomLevel 3 is loaded over zoom level 0: it loads, or nothing
// changes.
TEST_F(ControlMemoryExhausted, LoadedFromBagOrLeftAsItWas) {
  Ptr<IPersistPropertyBag> persist;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IPersistPropertyBag, persist.OutVoid()));
  const DISPID zoom = IdOf(m_control.get(), L"ZoomLevel");
  ZoomBag bag;
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] { a.load = persist->Load(&bag, nullptr); })) << kNoLimit;
  std::printf("while exhausted a property bag's Load answered 0x%08lX\n", static_cast<unsigned long>(a.load));
  EXPECT_TRUE(a.load == S_OK || a.load == E_OUTOFMEMORY) << std::hex << a.load;
  CallResult level = Call(m_control.get(), zoom, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(level.hr, S_OK);
  EXPECT_EQ(V_I2(&level.value), a.load == S_OK ? 3 : 0);
  ASSERT_EQ(persist->Load(&bag, nullptr), S_OK);
  level = Call(m_control.get(), zoom, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(V_I2(&level.value), 3);
}

TEST_F(ControlMemoryExhausted, EnumeratorsMadeOrRefused) {
  Ptr<IOleObject> ole;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IOleObject, ole.OutVoid()));
  Ptr<IConnectionPointContainer> container;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()));
  ExhaustedAnswers a;
  Ptr<IEnumOLEVERB> verbs;
  Ptr<IEnumConnectionPoints> points;
  ASSERT_TRUE(WhileExhausted([&] {
    a.verbs = ole->EnumVerbs(verbs.Out());
    a.points = container->EnumConnectionPoints(points.Out());
  })) << kNoLimit;
  std::printf("while exhausted EnumVerbs answered 0x%08lX, EnumConnectionPoints 0x%08lX\n",
              static_cast<unsigned long>(a.verbs), static_cast<unsigned long>(a.points));
  EXPECT_TRUE(a.verbs == S_OK || a.verbs == E_OUTOFMEMORY) << std::hex << a.verbs;
  EXPECT_TRUE(a.points == S_OK || a.points == E_OUTOFMEMORY) << std::hex << a.points;
  EXPECT_EQ(ole->EnumVerbs(verbs.Out()), S_OK);
  EXPECT_EQ(container->EnumConnectionPoints(points.Out()), S_OK);
}

TEST_F(ControlMemoryExhausted, StringAnswered) {
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] {
    VARIANT result;
    a.getPath = GetPath(m_control.get(), m_get, 0, &result);
    a.gotPath = IsText(result, kFirstPath);
    VariantClear(&result);
  })) << kNoLimit;
  std::printf("while exhausted GetCustomMulPath answered 0x%08lX\n", static_cast<unsigned long>(a.getPath));
  EXPECT_TRUE(a.getPath == E_OUTOFMEMORY || (a.getPath == S_OK && a.gotPath)) << std::hex << a.getPath;
  VARIANT result;
  ASSERT_EQ(GetPath(m_control.get(), m_get, 0, &result), S_OK);
  EXPECT_TRUE(IsText(result, kFirstPath));
  VariantClear(&result);
}

TEST_F(ControlMemoryExhausted, StringStored) {
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] {
    VARIANT result;
    a.putPath = SetPath(m_control.get(), m_set, 0, m_second, &result);
    a.pathStored = V_VT(&result) == VT_BOOL && V_BOOL(&result) == VARIANT_TRUE;
  })) << kNoLimit;
  std::printf("while exhausted SetCustomMulPath answered 0x%08lX\n", static_cast<unsigned long>(a.putPath));
  EXPECT_TRUE(a.putPath == E_OUTOFMEMORY || (a.putPath == S_OK && a.pathStored)) << std::hex << a.putPath;
  // The path is the old one or the new one, whole, and can be set again.
  VARIANT result;
  ASSERT_EQ(GetPath(m_control.get(), m_get, 0, &result), S_OK);
  EXPECT_TRUE(IsText(result, a.putPath == S_OK ? kSecondPath : kFirstPath));
  VariantClear(&result);
  ASSERT_EQ(SetPath(m_control.get(), m_set, 0, m_second, &result), S_OK);
  ASSERT_EQ(GetPath(m_control.get(), m_get, 0, &result), S_OK);
  EXPECT_TRUE(IsText(result, kSecondPath));
  VariantClear(&result);
}

TEST_F(ControlMemoryExhausted, EventFiredOrSkipped) {
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] {
    a.mouseMove = MouseMove(10);
    a.moves = m_sink.moves;
  })) << kNoLimit;
  std::printf("while exhausted OnInactiveMouseMove answered 0x%08lX, %d events\n",
              static_cast<unsigned long>(a.mouseMove), a.moves);
  // The event reached the sink, or was not fired at all.
  EXPECT_TRUE(a.mouseMove == S_OK || a.mouseMove == E_OUTOFMEMORY) << std::hex << a.mouseMove;
  EXPECT_LE(a.moves, 1);
  // The next one is delivered.
  EXPECT_EQ(MouseMove(11), S_OK);
  EXPECT_EQ(m_sink.moves, a.moves + 1);
}

TEST_F(ControlMemoryExhausted, SavedToStream) {
  ExhaustedAnswers a;
  ASSERT_TRUE(WhileExhausted([&] { a.save = SaveFromStart(); })) << kNoLimit;
  std::printf("while exhausted Save answered 0x%08lX\n", static_cast<unsigned long>(a.save));
  EXPECT_TRUE(a.save == S_OK || a.save == E_OUTOFMEMORY) << std::hex << a.save;
  if (a.save == S_OK) {
    // What was saved then loads.
    LARGE_INTEGER start{};
    ASSERT_HRESULT_SUCCEEDED(m_stream->Seek(start, STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(m_persist->Load(m_stream.get()), S_OK);
  }
  EXPECT_EQ(SaveFromStart(), S_OK);
}

// What a paint leaves alone shows this byte.
constexpr std::uint8_t kFill = 0xA5;

// A control showing the test client's patterned area; its first paint at
// 64 x 64 is the reference.
class PaintMemoryExhausted : public ::testing::Test {
 protected:
  static constexpr int kSide = 64;

  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    WriteTestClient(m_client);
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDispatch, m_control.OutVoid()));
    const std::u16string directory = m_client.ClientDirectory();
    ASSERT_EQ(Call(m_control.get(), IdOf(m_control.get(), L"SetClientPath"), DISPATCH_METHOD,
                   {Str(reinterpret_cast<const wchar_t*>(directory.c_str()))}).hr, S_OK);
    const struct {
      const wchar_t* name;
      short value;
    } view[] = {{L"MapFile", 2}, {L"xCenter", 1000}, {L"yCenter", 800}};
    for (const auto& v : view) {
      ASSERT_EQ(Call(m_control.get(), IdOf(m_control.get(), v.name), DISPATCH_PROPERTYPUT, {I2(v.value)}).hr, S_OK);
    }
    ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IViewObject, m_viewObject.OutVoid()));
    ASSERT_TRUE(m_small.ok());
    ASSERT_EQ(Draw(kSmall), S_OK);
    for (int y = 0; y < kSide; ++y) {
      std::memcpy(m_reference + static_cast<std::size_t>(y) * kSide * 3, m_small.Row(y), kSide * 3);
    }
    // The pattern shows: not one colour everywhere.
    bool varied = false;
    for (int i = 3; i < kSide * kSide * 3; ++i) varied = varied || m_reference[i] != m_reference[i % 3];
    ASSERT_TRUE(varied);
  }

  HRESULT Draw(const RECTL& bounds) {
    return m_viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, m_small.dc(), &bounds, nullptr,
                              nullptr, 0);
  }

  bool ShowsReference() {
    for (int y = 0; y < kSide; ++y) {
      if (std::memcmp(m_small.Row(y), m_reference + static_cast<std::size_t>(y) * kSide * 3, kSide * 3) != 0) {
        return false;
      }
    }
    return true;
  }

  static constexpr RECTL kSmall{0, 0, kSide, kSide};
  // A frame of 48 MiB, which no paint before has needed: it must be
  // allocated anew, and the heap has nothing of that size left.
  static constexpr RECTL kLarge{0, 0, 4096, 4096};

  ComApartment m_com;
  testing::ClientBuilder m_client;
  Ptr<IDispatch> m_control;
  Ptr<IViewObject> m_viewObject;
  DibDc m_small{kSide, kSide, 0xA5A5A5};  // every byte kFill
  std::uint8_t m_reference[kSide * kSide * 3];
};

TEST_F(PaintMemoryExhausted, LargeFrameAnsweredThenPaintedAgain) {
  HRESULT large = S_OK;
  ASSERT_TRUE(WhileExhausted([&] { large = Draw(kLarge); })) << kNoLimit;
  std::printf("while exhausted a Draw of 4096 x 4096 answered 0x%08lX\n", static_cast<unsigned long>(large));
  EXPECT_TRUE(large == S_OK || large == E_OUTOFMEMORY) << std::hex << large;
  // With memory back, the small paint shows the same pixels as before,
  // and so does the top-left corner of the large one.
  m_small.Fill(kFill);
  ASSERT_EQ(Draw(kSmall), S_OK);
  EXPECT_TRUE(ShowsReference());
  ASSERT_EQ(Draw(kLarge), S_OK);
  ASSERT_EQ(Draw(kSmall), S_OK);
  EXPECT_TRUE(ShowsReference());
}

// The view moves after the first paint, so the frame is there but the
// next paint composes it again: the map's files are opened anew while the
// heap has nothing left.
TEST_F(PaintMemoryExhausted, MovedViewAnsweredThenPaintedAgain) {
  const DISPID x = IdOf(m_control.get(), L"xCenter");
  ASSERT_EQ(Call(m_control.get(), x, DISPATCH_PROPERTYPUT, {I2(1001)}).hr, S_OK);
  HRESULT moved = S_OK;
  ASSERT_TRUE(WhileExhausted([&] { moved = Draw(kSmall); })) << kNoLimit;
  std::printf("while exhausted a Draw of the moved view answered 0x%08lX\n", static_cast<unsigned long>(moved));
  EXPECT_TRUE(moved == S_OK || moved == E_OUTOFMEMORY) << std::hex << moved;
  ASSERT_EQ(Call(m_control.get(), x, DISPATCH_PROPERTYPUT, {I2(1000)}).hr, S_OK);
  m_small.Fill(kFill);
  ASSERT_EQ(Draw(kSmall), S_OK);
  EXPECT_TRUE(ShowsReference());
}

void FreePageInfo(PROPPAGEINFO& info) {
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
  info = PROPPAGEINFO{};
}

// The property page: made by its class factory, given the control and
// asked for its size and texts, each with the heap exhausted; then all of
// it again.
TEST(PageMemoryExhausted, MadeAndGivenObjectsOrRefused) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IUnknown> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            control.OutVoid()));
  Ptr<IClassFactory> factory;
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(ToGuid(kClsidOrvanePropPage), CLSCTX_INPROC_SERVER, nullptr,
                                            IID_IClassFactory, factory.OutVoid()));
  Ptr<IPropertyPage> given;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateInstance(nullptr, IID_IPropertyPage, given.OutVoid()));
  IUnknown* objects[] = {control.get()};
  PROPPAGEINFO before{};
  ASSERT_EQ(given->GetPageInfo(&before), S_OK);
  const SIZE size = before.size;
  FreePageInfo(before);
  HRESULT made = S_OK;
  HRESULT set = S_OK;
  HRESULT info = S_OK;
  Ptr<IPropertyPage> page;
  ASSERT_TRUE(WhileExhausted([&] {
    made = factory->CreateInstance(nullptr, IID_IPropertyPage, page.OutVoid());
    set = given->SetObjects(1, objects);
    PROPPAGEINFO during{};
    info = given->GetPageInfo(&during);
    if (info == S_OK) FreePageInfo(during);
  })) << kNoLimit;
  std::printf("while exhausted the page's CreateInstance answered 0x%08lX, SetObjects 0x%08lX, GetPageInfo 0x%08lX\n",
              static_cast<unsigned long>(made), static_cast<unsigned long>(set), static_cast<unsigned long>(info));
  EXPECT_TRUE(info == S_OK || info == E_OUTOFMEMORY) << std::hex << info;
  EXPECT_TRUE(made == S_OK || made == E_OUTOFMEMORY) << std::hex << made;
  EXPECT_EQ(made == S_OK, page.get() != nullptr);
  EXPECT_TRUE(set == S_OK || set == E_OUTOFMEMORY) << std::hex << set;
  page.Reset();
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.OutVoid()), S_OK);
  EXPECT_EQ(page->SetObjects(1, objects), S_OK);
  EXPECT_EQ(given->SetObjects(1, objects), S_OK);
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(given->SetObjects(0, nullptr), S_OK);
  PROPPAGEINFO after{};
  ASSERT_EQ(page->GetPageInfo(&after), S_OK);
  EXPECT_EQ(after.size.cx, size.cx);
  EXPECT_EQ(after.size.cy, size.cy);
  EXPECT_STREQ(after.pszDocString, L"Names to appear in the control");
  FreePageInfo(after);
  page.Reset();
  given.Reset();
  // The page held no reference of the control's past its objects.
  EXPECT_EQ(control.Reset(), 0u);
}

// Runs `calls` with the address space reserved and the heap taken but for
// about `room` bytes in small pieces, then gives everything back.
template <typename Calls>
bool WithLittleRoomDo(std::size_t room, Calls calls) {
  if (!g_ballast.ReserveAll()) {
    g_ballast.ReleaseAll();
    return false;
  }
  g_eater.EatAll();
  g_eater.ReleaseSmallest(room);
  calls();
  g_eater.ReleaseAll();
  g_ballast.ReleaseAll();
  return true;
}

// The property page shows the control's values (Activate) and writes an
// edited centre back (Apply), each with the heap exhausted and with a
// little room in small pieces (room enough for the page's own list of
// objects, and none for its data exchange). A dialog that cannot be made
// answers E_FAIL; what was refused is done again, whole, with memory back.
TEST(PageMemoryExhausted, ActivatedAndAppliedOrRefused) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                            control.OutVoid()));
  Ptr<IPropertyPage> page;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvanePropPage), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IPropertyPage, page.OutVoid()));
  IUnknown* objects[] = {control.get()};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  const RECT area{0, 0, 300, 200};
  const DISPID x = IdOf(control.get(), L"xCenter");
  const std::size_t rooms[] = {0, 256, 1024, 4096};
  for (std::size_t i = 0; i < std::size(rooms); ++i) {
    SCOPED_TRACE(rooms[i]);
    HRESULT activated = S_OK;
    ASSERT_TRUE(WithLittleRoomDo(rooms[i], [&] { activated = page->Activate(parent, &area, TRUE); })) << kNoLimit;
    std::printf("with %u bytes of room the page's Activate answered 0x%08lX\n", static_cast<unsigned>(rooms[i]),
                static_cast<unsigned long>(activated));
    EXPECT_TRUE(activated == S_OK || activated == E_OUTOFMEMORY || activated == E_FAIL) << std::hex << activated;
    if (activated == S_OK) {
      ASSERT_EQ(page->Deactivate(), S_OK);
    }
    ASSERT_EQ(page->Activate(parent, &area, TRUE), S_OK);
    HWND dialog = FindWindowExW(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    CallResult value = Call(control.get(), x, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(value.hr, S_OK);
    EXPECT_EQ(GetDlgItemInt(dialog, IDC_XCENTER, nullptr, FALSE), static_cast<UINT>(V_I2(&value.value)))
        << "the control's value is shown";

    const short edited = static_cast<short>(1200 + i);
    SetDlgItemInt(dialog, IDC_XCENTER, static_cast<UINT>(edited), FALSE);
    ASSERT_EQ(page->IsPageDirty(), S_OK);
    HRESULT applied = S_OK;
    ASSERT_TRUE(WithLittleRoomDo(rooms[i], [&] { applied = page->Apply(); })) << kNoLimit;
    std::printf("with %u bytes of room the page's Apply answered 0x%08lX\n", static_cast<unsigned>(rooms[i]),
                static_cast<unsigned long>(applied));
    EXPECT_TRUE(applied == S_OK || applied == E_OUTOFMEMORY) << std::hex << applied;
    if (applied != S_OK) {
      EXPECT_EQ(page->IsPageDirty(), S_OK) << "a refused change stays to be applied";
      ASSERT_EQ(page->Apply(), S_OK);
    }
    value = Call(control.get(), x, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(V_I2(&value.value), edited);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    ASSERT_EQ(page->Deactivate(), S_OK);
  }
  DestroyWindow(parent);
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
  page.Reset();
  EXPECT_EQ(control.Reset(), 0u);
}

// A client whose map 0 has a difference list: cell (9, 3) is 42 in the
// map file and 77 in its difference file. A reload with room for the path
// but not for the radar colours or the lists must leave the control
// working, and the next reload with memory back gives the patched height.
class ReloadMemoryExhausted : public ::testing::Test {
 public:
  static constexpr std::size_t kRoom = 64 * 1024;
  static constexpr short kDifferenceListSlot = 67;  // mapdifl0.mul

  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    // Map 0 block 512 is cell (8..15, 0..7); cell (9, 3) is index 25.
    m_client.Map("map0.mul", testing::MapFileBuilder(1024).SetCell(512, 25, {0x10, 42}));
    m_client.DifferenceList("mapdifl0.mul", {512}).Map("mapdif0.mul", testing::MapFileBuilder(1, {0x10, 77}));
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IDispatch, m_control.OutVoid()));
    m_setClientPath = IdOf(m_control.get(), L"SetClientPath");
    m_getMapHeight = IdOf(m_control.get(), L"GetMapHeight");
    m_setCustomMulPath = IdOf(m_control.get(), L"SetCustomMulPath");
    ASSERT_NE(m_setClientPath, DISPID_UNKNOWN);
    ASSERT_NE(m_getMapHeight, DISPID_UNKNOWN);
    ASSERT_NE(m_setCustomMulPath, DISPID_UNKNOWN);
    const std::u16string directory = m_client.ClientDirectory();
    m_directory = SysAllocString(reinterpret_cast<const wchar_t*>(directory.c_str()));
    ASSERT_NE(m_directory, nullptr);
    const std::u16string list = m_client.PathOf("mapdifl0.mul");
    m_listPath = SysAllocString(reinterpret_cast<const wchar_t*>(list.c_str()));
    ASSERT_NE(m_listPath, nullptr);
    ASSERT_EQ(SetClientPath(), S_OK);
    ASSERT_EQ(Height(), 77);
  }
  void TearDown() override {
    m_control.Reset();
    SysFreeString(m_directory);
    SysFreeString(m_listPath);
  }

  HRESULT SetClientPath() {
    VARIANT arg;
    V_VT(&arg) = VT_BSTR, V_BSTR(&arg) = m_directory;
    VARIANT result;
    return InvokeRaw(m_control.get(), m_setClientPath, DISPATCH_METHOD, &arg, 1, &result);
  }
  // GetMapHeight(9, 3); -1 when the call failed.
  short Height() {
    VARIANT args[2];
    V_VT(&args[0]) = VT_I2, V_I2(&args[0]) = 3;
    V_VT(&args[1]) = VT_I2, V_I2(&args[1]) = 9;
    VARIANT result;
    if (InvokeRaw(m_control.get(), m_getMapHeight, DISPATCH_METHOD, args, 2, &result) != S_OK) return -1;
    return V_VT(&result) == VT_I2 ? V_I2(&result) : -1;
  }

  ComApartment m_com;
  testing::ClientBuilder m_client;
  Ptr<IDispatch> m_control;
  DISPID m_setClientPath = DISPID_UNKNOWN;
  DISPID m_getMapHeight = DISPID_UNKNOWN;
  DISPID m_setCustomMulPath = DISPID_UNKNOWN;
  BSTR m_directory = nullptr;
  BSTR m_listPath = nullptr;
};

TEST_F(ReloadMemoryExhausted, ClientPathSetThenSetAgain) {
  HRESULT set = S_OK;
  short height = 0;
  ASSERT_TRUE(WithLittleRoomDo(kRoom, [&] {
    set = SetClientPath();
    height = Height();
  })) << kNoLimit;
  std::printf("with little room SetClientPath answered 0x%08lX, then the height %d\n",
              static_cast<unsigned long>(set), height);
  EXPECT_TRUE(set == S_OK || set == E_OUTOFMEMORY) << std::hex << set;
  // A refused reload keeps what was loaded; one that went ahead is patched,
  // or unpatched as for a missing list.
  if (set == E_OUTOFMEMORY) {
    EXPECT_EQ(height, 77) << "half loaded";
  } else {
    EXPECT_TRUE(height == 77 || height == 42) << height;
  }
  ASSERT_EQ(SetClientPath(), S_OK);
  EXPECT_EQ(Height(), 77);
}

TEST_F(ReloadMemoryExhausted, UntrustedModeSetThenCleared) {
  Ptr<IObjectSafety> safety;
  ASSERT_HRESULT_SUCCEEDED(m_control->QueryInterface(IID_IObjectSafety, safety.OutVoid()));
  constexpr DWORD kUntrusted = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
  HRESULT set = S_OK;
  ASSERT_TRUE(WithLittleRoomDo(kRoom, [&] { set = safety->SetInterfaceSafetyOptions(IID_IDispatch, kUntrusted, kUntrusted); }))
      << kNoLimit;
  std::printf("with little room SetInterfaceSafetyOptions answered 0x%08lX\n", static_cast<unsigned long>(set));
  EXPECT_TRUE(set == S_OK || set == E_OUTOFMEMORY) << std::hex << set;
  // Each change of the mode reloads; the absolute client directory loads
  // for untrusted callers too.
  ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, kUntrusted, 0), S_OK);
  EXPECT_EQ(Height(), 77);
  ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, kUntrusted, kUntrusted), S_OK);
  EXPECT_EQ(Height(), 77);
}

// A call that reads the client's files, made first with the heap
// exhausted and then again with memory back; `again` is what restores the
// control if the first went wrong (nullptr: the call itself).
struct ClientCall {
  const char* name;
  HRESULT (*call)(ReloadMemoryExhausted& t);
  HRESULT (*again)(ReloadMemoryExhausted& t);
};

// GetMapHeight(9, 3), answered as a call.
HRESULT AskHeight(ReloadMemoryExhausted& t) {
  VARIANT args[2];
  V_VT(&args[0]) = VT_I2, V_I2(&args[0]) = 3;
  V_VT(&args[1]) = VT_I2, V_I2(&args[1]) = 9;
  VARIANT result;
  return InvokeRaw(t.m_control.get(), t.m_getMapHeight, DISPATCH_METHOD, args, 2, &result);
}

// The difference list's slot set to the list it holds: the list is loaded
// again.
HRESULT SetListPath(ReloadMemoryExhausted& t) {
  VARIANT result;
  const HRESULT hr = SetPath(t.m_control.get(), t.m_setCustomMulPath, ReloadMemoryExhausted::kDifferenceListSlot, t.m_listPath, &result);
  return hr == S_OK && (V_VT(&result) != VT_BOOL || V_BOOL(&result) != VARIANT_TRUE) ? S_FALSE : hr;
}

HRESULT SetUntrusted(ReloadMemoryExhausted& t, bool untrusted) {
  Ptr<IObjectSafety> safety;
  const HRESULT hr = t.m_control->QueryInterface(IID_IObjectSafety, safety.OutVoid());
  if (FAILED(hr)) return hr;
  constexpr DWORD kUntrusted = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
  return safety->SetInterfaceSafetyOptions(IID_IDispatch, kUntrusted, untrusted ? kUntrusted : 0);
}

class ClientCallMemoryExhausted : public ReloadMemoryExhausted, public ::testing::WithParamInterface<ClientCall> {};

// Each answers, or reports memory out, without ending the process; the
// height with memory back is the patched one, or after `again` it is.
TEST_P(ClientCallMemoryExhausted, AnsweredThenWorksAgain) {
  const ClientCall& c = GetParam();
  HRESULT answer = S_OK;
  short height = 0;
  ASSERT_TRUE(WhileExhausted([&] {
    answer = c.call(*this);
    height = Height();
  })) << kNoLimit;
  std::printf("while exhausted %s answered 0x%08lX, then the height %d\n", c.name,
              static_cast<unsigned long>(answer), height);
  EXPECT_TRUE(answer == S_OK || answer == E_OUTOFMEMORY) << std::hex << answer;
  // No file read: 0, as for a missing file; or the list not loaded.
  EXPECT_TRUE(height == 77 || height == 42 || height == 0 || height == -1) << height;
  const short after = Height();
  if (after != 77) {
    EXPECT_TRUE(answer != S_OK || after == 42) << "what a call did with memory out stays whole: " << after;
    ASSERT_EQ((c.again ? c.again : c.call)(*this), S_OK);
  }
  EXPECT_EQ(Height(), 77);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ClientCallMemoryExhausted,
    ::testing::Values(ClientCall{"SetClientPath", [](ReloadMemoryExhausted& t) { return t.SetClientPath(); }, nullptr},
                      ClientCall{"SetCustomMulPath", &SetListPath, nullptr},
                      ClientCall{"GetMapHeight", &AskHeight, nullptr},
                      ClientCall{"SetInterfaceSafetyOptions",
                                 [](ReloadMemoryExhausted& t) { return SetUntrusted(t, true); },
                                 [](ReloadMemoryExhausted& t) {
                                   const HRESULT hr = SetUntrusted(t, false);
                                   return FAILED(hr) ? hr : SetUntrusted(t, true);
                                 }}),
    [](const ::testing::TestParamInfo<ClientCall>& info) { return std::string(info.param.name); });

TEST(ControlMemory, AnswersOutOfMemoryAndStaysUsable) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, control.OutVoid()));
  const DISPID add = IdOf(control.get(), L"AddDrawObject");
  const DISPID removeAll = IdOf(control.get(), L"RemoveDrawObjects");
  ASSERT_NE(add, DISPID_UNKNOWN);
  VARIANT result;
  ASSERT_HRESULT_SUCCEEDED(AddMarker(control.get(), add, 1, &result));

  const bool filled = g_ballast.ReserveAll();
  if (!filled) {
    g_ballast.ReleaseAll();
    FAIL() << "the address space has more than 16 GiB free: run under an address-space limit";
  }
  ASSERT_GT(g_ballast.count(), 0u);
  HRESULT last = S_OK;
  long added = 0;
  for (; added < 2000000; ++added) {
    last = AddMarker(control.get(), add, static_cast<short>(added & 0x3FFF), &result);
    if (last != S_OK || V_I4(&result) < 0) break;
  }
  g_ballast.ReleaseAll();

  EXPECT_EQ(last, E_OUTOFMEMORY) << "after " << added << " markers";
  EXPECT_GT(added, 0);
  // The control goes on: a marker is added where the last one failed, and
  // the list empties.
  ASSERT_EQ(AddMarker(control.get(), add, 2, &result), S_OK);
  EXPECT_EQ(V_I4(&result), added + 1);
  CallResult cleared = Call(control.get(), removeAll, DISPATCH_METHOD, {});
  EXPECT_EQ(cleared.hr, S_OK);
  ASSERT_EQ(AddMarker(control.get(), add, 3, &result), S_OK);
  EXPECT_EQ(V_I4(&result), 0);
  EXPECT_EQ(control.Reset(), 0u);
}

}  // namespace
}  // namespace orvane::com_test
