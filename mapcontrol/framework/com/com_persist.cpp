// Persistence interfaces: a stream holds the control's binary property
// record, a storage holds that record in its "Contents" stream, and a
// property bag holds each property under its name. All three go through
// the control's property exchange.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"

#include <oleauto.h>

#include "base/fallible_buffer.h"

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"
#include "mapcontrol/framework/prop_bag_exchange.h"
#include "mapcontrol/framework/prop_stream_exchange.h"

namespace orvane::com {
namespace {

constexpr wchar_t kContentsStream[] = L"Contents";

// Reads exactly `size` bytes; a short read is a damaged stream.
HRESULT ReadExactly(IStream* stream, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ULONG read = 0;
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
    const HRESULT hr = stream->Read(data, chunk, &read);
    if (FAILED(hr)) return hr;
    if (read == 0) return STG_E_READFAULT;
    data += read;
    size -= read;
  }
  return S_OK;
}

// IPropertyBag behind the framework's bag interface.
class CComPropertyBag : public PropertyBag {
 public:
  CComPropertyBag(IPropertyBag* bag, IErrorLog* log) : m_bag(bag), m_log(log) {}

  std::optional<Variant> Read(std::u16string_view name) override {
    wchar_t key[kMaxKey + 1];
    if (!KeyOf(name, key)) return std::nullopt;
    VARIANT v;
    VariantInit(&v);  // VT_EMPTY: the bag gives the type it holds
    if (const HRESULT read = m_bag->Read(key, &v, m_log); FAILED(read)) {
      if (read == E_OUTOFMEMORY) m_outOfMemory = true;
      return std::nullopt;
    }
    Variant out;
    HRESULT hr = FromComValue(v, &out);
    if (FAILED(hr)) {
      // Other number types arrive as text and are converted on the way in.
      hr = VariantChangeType(&v, &v, 0, VT_BSTR);
      if (SUCCEEDED(hr)) hr = FromComValue(v, &out);
    }
    VariantClear(&v);
    if (hr == E_OUTOFMEMORY) m_outOfMemory = true;
    if (FAILED(hr)) return std::nullopt;
    return out;
  }

  bool RanOutOfMemory() const override { return m_outOfMemory; }

  orvane::HRESULT Write(std::u16string_view name, const Variant& value) override {
    wchar_t key[kMaxKey + 1];
    if (!KeyOf(name, key)) return E_INVALIDARG;
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = ToComValue(value, &v);
    if (SUCCEEDED(hr)) hr = m_bag->Write(key, &v);
    VariantClear(&v);
    return hr;
  }

 private:
  // The bag's names are the control's property names, far shorter than
  // this; each is passed on from a buffer here, so a save or load needs no
  // memory of the heap for them.
  static constexpr std::size_t kMaxKey = 255;
  static bool KeyOf(std::u16string_view name, wchar_t (&key)[kMaxKey + 1]) {
    if (name.size() > kMaxKey) return false;
    for (std::size_t i = 0; i < name.size(); ++i) key[i] = static_cast<wchar_t>(name[i]);
    key[name.size()] = 0;
    return true;
  }

  // Borrowed for the one Load or Save call, whose caller holds both.
  IPropertyBag* m_bag;
  IErrorLog* m_log;
  bool m_outOfMemory = false;
};

}  // namespace

// IPersistStreamInit

STDMETHODIMP CComControl::IsDirty() noexcept { return m_control->IsModified() ? S_OK : S_FALSE; }

STDMETHODIMP CComControl::Load(LPSTREAM stream) noexcept {
  if (stream == nullptr) return E_POINTER;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&]() -> HRESULT {
    base::FallibleBuffer<std::uint8_t> record;
    if (!record.TryResize(kPropStreamHeaderSize)) return Answered(E_OUTOFMEMORY, L"IPersistStreamInit::Load");
    HRESULT hr = ReadExactly(stream, record.data(), record.size());
    if (FAILED(hr)) return hr;
    std::size_t size = 0;
    hr = GetPropStreamRecordSize(record.span(), &size);
    if (FAILED(hr)) return hr;
    if (!record.TryResize(size)) return Answered(E_OUTOFMEMORY, L"IPersistStreamInit::Load");
    hr = ReadExactly(stream, record.data() + kPropStreamHeaderSize, size - kPropStreamHeaderSize);
    if (FAILED(hr)) return hr;
    return LoadFromStream(*m_control, record.span());
  });
}

STDMETHODIMP CComControl::Save(LPSTREAM stream, BOOL clearDirty) noexcept {
  if (stream == nullptr) return E_POINTER;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&]() -> HRESULT {
    base::FallibleBuffer<std::uint8_t> record;
    if (FAILED(SaveToStream(*m_control, &record))) return Answered(E_OUTOFMEMORY, L"IPersistStreamInit::Save");
    ULONG written = 0;
    const HRESULT hr = stream->Write(record.data(), static_cast<ULONG>(record.size()), &written);
    if (FAILED(hr)) return hr;
    if (written != record.size()) return STG_E_MEDIUMFULL;
    if (clearDirty) m_control->SetModifiedFlag(false);
    return S_OK;
  });
}

STDMETHODIMP CComControl::GetSizeMax(ULARGE_INTEGER* size) noexcept {
  if (size == nullptr) return E_POINTER;
  return Guarded([&] {
    base::FallibleBuffer<std::uint8_t> record;
    if (FAILED(SaveToStream(*m_control, &record))) return Answered(E_OUTOFMEMORY, L"IPersistStreamInit::GetSizeMax");
    size->QuadPart = record.size();
    return S_OK;
  });
}

STDMETHODIMP CComControl::InitNew() noexcept {
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    m_control->OnInitNew();
    return S_OK;
  });
}

// IPersistStorage

STDMETHODIMP CComControl::InitNew(IStorage* storage) noexcept {
  if (storage == nullptr) return E_POINTER;
  return InitNew();
}

STDMETHODIMP CComControl::Load(IStorage* storage) noexcept {
  if (storage == nullptr) return E_POINTER;
  ComPtr<IStream> stream;
  const HRESULT hr =
      storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Put());
  if (FAILED(hr)) return hr;
  return Load(stream.get());
}

STDMETHODIMP CComControl::Save(IStorage* storage, BOOL sameAsLoad) noexcept {
  if (storage == nullptr) return E_POINTER;
  ComPtr<IStream> stream;
  const HRESULT hr = storage->CreateStream(
      kContentsStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Put());
  if (FAILED(hr)) return hr;
  return Save(stream.get(), sameAsLoad);
}

STDMETHODIMP CComControl::SaveCompleted(IStorage*) noexcept { return S_OK; }
STDMETHODIMP CComControl::HandsOffStorage() noexcept { return S_OK; }

// IPersistPropertyBag

STDMETHODIMP CComControl::Load(IPropertyBag* bag, IErrorLog* log) noexcept {
  if (bag == nullptr) return E_POINTER;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&]() -> HRESULT {
    CComPropertyBag adapter(bag, log);
    return LoadFromBag(*m_control, adapter);
  });
}

STDMETHODIMP CComControl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) noexcept {
  if (bag == nullptr) return E_POINTER;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&]() -> HRESULT {
    CComPropertyBag adapter(bag, nullptr);
    const HRESULT hr = SaveToBag(*m_control, adapter);
    if (SUCCEEDED(hr) && clearDirty) m_control->SetModifiedFlag(false);
    return hr;
  });
}

}  // namespace orvane::com
