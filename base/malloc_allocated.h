#pragma once
// A base for objects made with `new (std::nothrow)` that must get null, not
// an exception, when memory runs out. The library's own nothrow new raises
// std::bad_alloc inside and catches it, and raising it with the heap
// exhausted cannot be relied on (the 32-bit runtime ends the process
// instead); these objects come from malloc and never raise anything on the
// way to null.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace orvane::base {

struct MallocAllocated {
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
  static void* operator new(std::size_t size) {
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
  }
  static void operator delete(void* p) noexcept { std::free(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
};

}  // namespace orvane::base
