// A host that fills its process's memory through the automation surface:
// the address space is reserved down to the last free block, so the heap
// can grow no further, and markers are added until the control says memory
// ran out. The control must answer E_OUTOFMEMORY, not end the process, and
// work normally once memory is free again.

#include <windows.h>

#include <oleauto.h>

#include <gtest/gtest.h>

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
  void ReserveAll() {
    SIZE_T size = sizeof(void*) == 8 ? (SIZE_T{1} << 44) : (SIZE_T{1} << 30);
    for (; size >= 64 * 1024; size /= 2) {
      while (m_count < kMaxBlocks) {
        void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (block == nullptr) break;
        m_blocks[m_count++] = block;
      }
    }
  }
  void ReleaseAll() {
    while (m_count > 0) VirtualFree(m_blocks[--m_count], 0, MEM_RELEASE);
  }
  ~AddressSpaceBallast() { ReleaseAll(); }
  std::size_t count() const { return m_count; }

 private:
  static constexpr std::size_t kMaxBlocks = 1 << 16;
  void* m_blocks[kMaxBlocks];
  std::size_t m_count = 0;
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

  g_ballast.ReserveAll();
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
