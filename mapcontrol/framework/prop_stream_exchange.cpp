#include "mapcontrol/framework/prop_stream_exchange.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <new>
#include <optional>

#include "base/little_endian.h"
#include "mapcontrol/framework/ole_control.h"
#include "mapcontrol/framework/prop_bag_exchange.h"

namespace orvane {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'R', 'V', 'P'};
constexpr std::size_t kMaxNameLength = 255;

using base::ReadU16LE;
using base::ReadU32LE;

// The save: each exchanged property is appended to the record as it
// comes, in the bytes the layout gives; nothing but the record is
// allocated, and a failed allocation ends the save.
class CStreamSaveExchange : public CPropExchange {
 public:
  explicit CStreamSaveExchange(base::FallibleBuffer<std::uint8_t>& out) : m_out(out) {}

  bool IsLoading() const override { return false; }
  bool ExchangeVersion(std::uint32_t* version, std::uint32_t, bool) override {
    return Entry(kVersionPropertyName, VarType::I4) && U32(*version);
  }
  bool ExchangeBool(const char16_t* name, bool* value, bool) override {
    return Entry(name, VarType::Bool) && U16(*value ? 0xFFFF : 0);
  }
  bool ExchangeShort(const char16_t* name, std::int16_t* value, std::int16_t) override {
    return Entry(name, VarType::I2) && U16(static_cast<std::uint16_t>(*value));
  }

  bool ok() const { return m_ok; }
  std::uint16_t count() const { return m_count; }

 private:
  bool U16(std::uint16_t v) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    return m_ok = m_ok && m_out.TryAppend(bytes, 2);
  }
  bool U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)) && U16(static_cast<std::uint16_t>(v >> 16)); }
  // The name and the value's type of the next entry.
  bool Entry(const char16_t* name, VarType type) {
    const std::u16string_view n(name);
    assert(!n.empty() && n.size() <= kMaxNameLength);
    if (!U16(static_cast<std::uint16_t>(n.size()))) return false;
    for (char16_t c : n) {
      if (!U16(static_cast<std::uint16_t>(c))) return false;
    }
    if (!U16(static_cast<std::uint16_t>(type))) return false;
    ++m_count;
    return true;
  }

  base::FallibleBuffer<std::uint8_t>& m_out;
  bool m_ok = true;
  std::uint16_t m_count = 0;
};

// Reads the payload's entries front to back; every read checks the bytes
// left first.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool AtEnd() const { return m_pos == m_bytes.size(); }

  std::optional<std::uint16_t> U16() {
    if (m_bytes.size() - m_pos < 2) return std::nullopt;
    const std::uint16_t v = ReadU16LE(m_bytes.data() + m_pos);
    m_pos += 2;
    return v;
  }

  std::optional<std::uint32_t> U32() {
    if (m_bytes.size() - m_pos < 4) return std::nullopt;
    const std::uint32_t v = ReadU32LE(m_bytes.data() + m_pos);
    m_pos += 4;
    return v;
  }

  std::optional<std::u16string> Units(std::size_t count) {
    if ((m_bytes.size() - m_pos) / 2 < count) return std::nullopt;
    std::u16string s(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
      s[i] = static_cast<char16_t>(ReadU16LE(m_bytes.data() + m_pos + 2 * i));
    }
    m_pos += 2 * count;
    return s;
  }

  // One entry, or nothing when it is malformed.
  std::optional<MemoryPropertyBag::Entry> Entry() {
    const std::optional<std::uint16_t> nameLength = U16();
    if (!nameLength || *nameLength == 0 || *nameLength > kMaxNameLength) return std::nullopt;
    std::optional<std::u16string> name = Units(*nameLength);
    const std::optional<std::uint16_t> type = U16();
    if (!name || !type) return std::nullopt;
    std::optional<Variant> value = Value(*type);
    if (!value) return std::nullopt;
    return MemoryPropertyBag::Entry(std::move(*name), std::move(*value));
  }

 private:
  std::optional<Variant> Value(std::uint16_t type) {
    switch (static_cast<VarType>(type)) {
      case VarType::I2:
        if (std::optional<std::uint16_t> v = U16()) return Variant::I2(static_cast<std::int16_t>(*v));
        return std::nullopt;
      case VarType::I4:
        if (std::optional<std::uint32_t> v = U32()) return Variant::I4(static_cast<std::int32_t>(*v));
        return std::nullopt;
      case VarType::Bool: {
        const std::optional<std::uint16_t> v = U16();
        if (!v || (*v != 0 && *v != 0xFFFF)) return std::nullopt;
        return Variant::Bool(*v != 0);
      }
      case VarType::BStr: {
        const std::optional<std::uint32_t> length = U32();
        if (!length) return std::nullopt;
        std::optional<std::u16string> s = Units(*length);
        if (!s) return std::nullopt;
        return Variant::Str(std::move(*s));
      }
      default:
        return std::nullopt;
    }
  }

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

// Parses and checks a whole record into `bag`. `bag` may hold a part of
// the entries on failure; the caller discards it.
HRESULT ParseRecord(std::span<const std::uint8_t> data, MemoryPropertyBag* bag,
                    std::size_t* recordSize) {
  std::size_t size = 0;
  const HRESULT hr = GetPropStreamRecordSize(data, &size);
  if (Failed(hr)) return hr;
  if (data.size() < size) return kSTG_E_READFAULT;

  const std::uint16_t count = ReadU16LE(data.data() + 6);
  const std::span<const std::uint8_t> payload = data.subspan(kPropStreamHeaderSize,
                                                             size - kPropStreamHeaderSize);
  if (Crc32(payload) != ReadU32LE(data.data() + 12)) return kSTG_E_DOCFILECORRUPT;

  PayloadReader reader(payload);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::optional<MemoryPropertyBag::Entry> entry = reader.Entry();
    if (!entry || bag->Contains(entry->first)) return kSTG_E_DOCFILECORRUPT;
    bag->Write(entry->first, entry->second);
  }
  if (!reader.AtEnd()) return kSTG_E_DOCFILECORRUPT;
  *recordSize = size;
  return kS_OK;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

HRESULT SaveToStream(COleControl& control, base::FallibleBuffer<std::uint8_t>* record) {
  base::FallibleBuffer<std::uint8_t>& out = *record;
  if (!out.TryResize(0) || !out.TryResize(kPropStreamHeaderSize, 0)) return kE_OUTOFMEMORY;
  CStreamSaveExchange px(out);
  control.DoPropExchange(px);
  if (!px.ok()) return kE_OUTOFMEMORY;
  const std::span<const std::uint8_t> payload(out.data() + kPropStreamHeaderSize,
                                              out.size() - kPropStreamHeaderSize);
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  base::StoreU16LE(out.data() + 4, kPropStreamFormatVersion);
  base::StoreU16LE(out.data() + 6, px.count());
  base::StoreU32LE(out.data() + 8, static_cast<std::uint32_t>(payload.size()));
  base::StoreU32LE(out.data() + 12, Crc32(payload));
  return kS_OK;
}

std::vector<std::uint8_t> SaveToStream(COleControl& control) {
  base::FallibleBuffer<std::uint8_t> record;
  if (Failed(SaveToStream(control, &record))) throw std::bad_alloc();
  return std::vector<std::uint8_t>(record.begin(), record.end());
}

HRESULT GetPropStreamRecordSize(std::span<const std::uint8_t> header, std::size_t* size) {
  if (header.size() < kPropStreamHeaderSize) return kSTG_E_READFAULT;
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) return kSTG_E_DOCFILECORRUPT;
  const std::uint16_t format = ReadU16LE(header.data() + 4);
  if (format == 0) return kSTG_E_DOCFILECORRUPT;
  if (format > kPropStreamFormatVersion) return kSTG_E_OLDDLL;
  const std::uint32_t payload = ReadU32LE(header.data() + 8);
  if (payload > kMaxPropStreamPayload) return kSTG_E_DOCFILECORRUPT;
  *size = kPropStreamHeaderSize + payload;
  return kS_OK;
}

HRESULT LoadFromStream(COleControl& control, std::span<const std::uint8_t> data,
                       std::size_t* consumed) {
  try {
    MemoryPropertyBag staged;
    std::size_t size = 0;
    const HRESULT hr = ParseRecord(data, &staged, &size);
    if (Failed(hr)) return hr;
    // Every byte checked: only now does the control see the values.
    const HRESULT loaded = LoadFromBag(control, staged);
    if (Failed(loaded)) return loaded;
    if (consumed) *consumed = size;
    return kS_OK;
  } catch (const std::bad_alloc&) {
    return kE_OUTOFMEMORY;
  }
}

}  // namespace orvane
