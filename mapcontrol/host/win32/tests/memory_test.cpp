// A host that fills its process's memory through the automation surface:
// the address space is reserved down to the last free block, so the heap
// can grow no further, and markers are added until the control says memory
// ran out. The control must answer E_OUTOFMEMORY, not end the process, and
// work normally once memory is free again.
//
// A 64-bit address space is too large to fill: the 64-bit test runs under
// an address-space limit of the process (prlimit, see CMakeLists.txt), and
// reserves no more than kMaxBallast, so that without the limit it fails
// instead of reserving terabytes.

#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/win32/tests/test_support.h"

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
