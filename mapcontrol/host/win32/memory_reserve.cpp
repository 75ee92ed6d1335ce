// The module's operator new and delete, in every standard form.
//
// With the heap exhausted, raising std::bad_alloc in the statically linked
// runtime needs memory itself: the exception object is taken with malloc,
// and when that fails the runtime's emergency pool is used, whose lock is
// made, with calloc, the first time it is taken; that fails too and raises
// again, until the stack overflows, so no catch of the module ever runs.
// The module therefore keeps a reserve: when malloc cannot give what is
// asked, one piece of the reserve is freed and only then std::bad_alloc is
// raised, so that the exception and the unwinding find the memory they
// need and the call answers E_OUTOFMEMORY at the interface's catch. A piece
// freed is taken again at the start of a later allocation, before what that
// allocation asks for, so that the allocation does not split the room the
// piece left; the pieces are many, so that a heap kept full by someone else
// (the host shares it) still leaves throws to the next ones.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr int kPieces = 16;
constexpr std::size_t kPieceSize = 16 * 1024;

std::atomic<void*> g_pieces[kPieces];
std::atomic<int> g_missing{kPieces};  // pieces not held

void TakeMissingPieces() noexcept {
  for (int i = 0; i < kPieces && g_missing.load(std::memory_order_relaxed) > 0; ++i) {
    if (g_pieces[i].load(std::memory_order_relaxed) != nullptr) continue;
    void* piece = std::malloc(kPieceSize);
    if (piece == nullptr) return;
    void* empty = nullptr;
    if (g_pieces[i].compare_exchange_strong(empty, piece, std::memory_order_acq_rel)) {
      g_missing.fetch_sub(1, std::memory_order_relaxed);
    } else {
      std::free(piece);
    }
  }
}

void FreeOnePiece() noexcept {
  for (std::atomic<void*>& slot : g_pieces) {
    if (void* piece = slot.exchange(nullptr, std::memory_order_acq_rel)) {
      g_missing.fetch_add(1, std::memory_order_relaxed);
      std::free(piece);
      return;
    }
  }
}

// The reserve is taken when the module is loaded.
const struct ReserveTaker {
  ReserveTaker() noexcept { TakeMissingPieces(); }
} g_reserveTaker;

void* TryAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (g_missing.load(std::memory_order_relaxed) > 0) TakeMissingPieces();
  if (size == 0) size = 1;
  return alignment == 0 ? std::malloc(size) : _aligned_malloc(size, alignment);
}

void* Allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* p = TryAllocate(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) break;
    handler();
  }
  FreeOnePiece();
  throw std::bad_alloc();
}

std::size_t Alignment(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, Alignment(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, Alignment(alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, Alignment(alignment));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
