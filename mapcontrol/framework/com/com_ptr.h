#pragma once
// An owning pointer to a COM interface: it holds one reference and releases
// it when it is reset, reassigned or destroyed. Header only, with no
// dependence on the Windows headers beyond the interface it is given, so the
// control and its hosts share it.

#include <cstddef>
#include <utility>

namespace orvane::com {

template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  ComPtr(const ComPtr& other) noexcept : m_p(other.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

  // Holds `p` with a reference of its own, or nothing. The old interface is
  // released after the pointer is cleared, so a Release that calls back
  // into the owner finds it empty.
  void Reset(T* p = nullptr) noexcept {
    if (p) p->AddRef();
    T* old = std::exchange(m_p, nullptr);
    if (old) old->Release();
    m_p = p;
  }
  // Holds `p`, taking over the reference the caller owns.
  void Attach(T* p) noexcept {
    Reset();
    m_p = p;
  }
  // Gives up the reference to the caller.
  T* Detach() noexcept { return std::exchange(m_p, nullptr); }
  // Releases what is held and gives the slot to a call that returns an
  // interface through a `T**`.
  T** Put() noexcept {
    Reset();
    return &m_p;
  }
  // A new reference for an out-parameter (null if none is held).
  T* CopyOut() const noexcept {
    if (m_p) m_p->AddRef();
    return m_p;
  }

 private:
  T* m_p = nullptr;
};

}  // namespace orvane::com
