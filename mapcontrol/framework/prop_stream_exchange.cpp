/*
 * Writes a control's properties as one checksummed byte record and reads such records back. A save
 * leaves room for the header, lets the control's property exchange append the entries, and fills
 * in the header last, when count, size and checksum are known. A load goes the other way: header,
 * checksum and every entry are checked first, and only then does the control read its values
 * through a bag laid over the record. PropertySnapshot runs the same save and check and keeps the
 * result for a later restore. Parsed entries are offsets into the payload, so the record's bytes
 * must outlive whatever uses them.
 */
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
  // `out` must already hold the header's space, since entries are appended at its end.
  explicit CStreamSaveExchange(base::FallibleBuffer<std::uint8_t>& out) : m_out(out) {}

  bool IsLoading() const override { return false; }
  bool ExchangeVersion(std::uint32_t* version, std::uint32_t, bool) override {
    return Entry(kVersionPropertyName, VarType::I4) && U32(*version);
  }
  bool ExchangeBool(const char16_t* name, bool* value, bool) override {
    // True is stored as all 16 bits set, the automation form. PayloadReader::Entry refuses
    // everything but 0 and 0xFFFF.
    return Entry(name, VarType::Bool) && U16(*value ? 0xFFFF : 0);
  }
  bool ExchangeShort(const char16_t* name, std::int16_t* value, std::int16_t) override {
    // The cast keeps the bit pattern: -2 becomes 0xFFFE, stored as FE FF.
    return Entry(name, VarType::I2) && U16(static_cast<std::uint16_t>(*value));
  }

  bool ok() const { return m_ok; }
  std::uint16_t count() const { return m_count; }

 private:
  bool U16(std::uint16_t v) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    // Failure sticks: after one failed append nothing more is tried, so SaveToStream needs to test
    // ok() only once, even if the control ignores the results of its exchange calls.
    return m_ok = m_ok && m_out.TryAppend(bytes, 2);
  }
  // Low half first keeps the number little-endian: 70000 is 0x00011170 and is stored as 70 11 01
  // 00.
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
    // Counted before the value is appended. If that append fails, ok() is false and the count is
    // not used.
    ++m_count;
    return true;
  }

  base::FallibleBuffer<std::uint8_t>& m_out;
  bool m_ok = true;
  std::uint16_t m_count = 0;
};

using RecordEntry = PropRecordEntry;

// `at` is a byte offset, not a unit index, and is not checked here; callers pass offsets that
// PayloadReader has already bounded.
char16_t Unit(std::span<const std::uint8_t> payload, std::size_t at) {
  return static_cast<char16_t>(ReadU16LE(payload.data() + at));
}

// Folds ASCII letters only; other characters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Whether the name of `e` is `name`, without regard to case, as property
// names compare.
bool NameIs(std::span<const std::uint8_t> payload, const RecordEntry& e, std::u16string_view name) {
  if (e.nameLength != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Fold(Unit(payload, e.name + 2 * i)) != Fold(name[i])) return false;
  }
  return true;
}

// Uses the same folding as NameIs, so "On" and "ON" count as one name and a lookup in a checked
// record can match at most one entry.
bool SameName(std::span<const std::uint8_t> payload, const RecordEntry& a, const RecordEntry& b) {
  if (a.nameLength != b.nameLength) return false;
  for (std::size_t i = 0; i < a.nameLength; ++i) {
    if (Fold(Unit(payload, a.name + 2 * i)) != Fold(Unit(payload, b.name + 2 * i))) return false;
  }
  return true;
}

// Reads the payload's entries front to back; every read checks the bytes
// left first. Nothing is copied: an entry is where its parts are.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  // m_pos never passes the size, because each step forward is checked first. The subtractions
  // below rely on this and cannot wrap.
  bool AtEnd() const { return m_pos == m_bytes.size(); }

  // One entry, or nothing when it is malformed.
  std::optional<RecordEntry> Entry() {
    // For example, a true Bool named "On" is 02 00, 4F 00 6E 00, 0B 00, FF FF. That gives name =
    // 2, nameLength = 2 and value = 8, and leaves m_pos at 10. textLength stays 0 for everything
    // but strings.
    RecordEntry e{};
    const std::optional<std::uint16_t> nameLength = U16();
    if (!nameLength || *nameLength == 0 || *nameLength > kMaxNameLength) return std::nullopt;
    e.nameLength = *nameLength;
    e.name = m_pos;
    if (!Skip(2 * std::size_t{e.nameLength})) return std::nullopt;
    const std::optional<std::uint16_t> type = U16();
    if (!type) return std::nullopt;
    e.type = *type;
    switch (static_cast<VarType>(e.type)) {
      case VarType::I2:
        e.value = m_pos;
        return Skip(2) ? std::optional(e) : std::nullopt;
      case VarType::I4:
        e.value = m_pos;
        return Skip(4) ? std::optional(e) : std::nullopt;
      case VarType::Bool: {
        const std::optional<std::uint16_t> v = U16();
        if (!v || (*v != 0 && *v != 0xFFFF)) return std::nullopt;
        // U16 has already moved past the value, so step back to its start.
        e.value = m_pos - 2;
        return e;
      }
      case VarType::BStr: {
        const std::optional<std::uint32_t> length = U32();
        if (!length) return std::nullopt;
        e.textLength = *length;
        e.value = m_pos;
        // Divides the bytes left instead of doubling the length, which could wrap where size_t has
        // 32 bits: 0x80000000 units would come out as 0 bytes.
        if ((m_bytes.size() - m_pos) / 2 < e.textLength) return std::nullopt;
        m_pos += 2 * std::size_t{e.textLength};
        return e;
      }
      default:
        // The length of an unknown type's value is not known, so the entries after it could not be
        // found either.
        return std::nullopt;
    }
  }

 private:
  bool Skip(std::size_t n) {
    if (m_bytes.size() - m_pos < n) return false;
    m_pos += n;
    return true;
  }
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

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

// Checks a whole record and finds its entries, into `*entries`, and its
// payload. E_OUTOFMEMORY when the list of entries cannot be held.
HRESULT ParseRecord(std::span<const std::uint8_t> data, base::FallibleBuffer<RecordEntry>* entries,
                    std::span<const std::uint8_t>* payloadOut, std::size_t* recordSize) {
  std::size_t size = 0;
  const HRESULT hr = GetPropStreamRecordSize(data, &size);
  if (Failed(hr)) return hr;
  // Success above means at least the 16 header bytes are present and the size is bounded, so the
  // fixed offsets and the subspan below stay inside `data`.
  if (data.size() < size) return kSTG_E_READFAULT;

  const std::uint16_t count = ReadU16LE(data.data() + 6);
  const std::span<const std::uint8_t> payload = data.subspan(kPropStreamHeaderSize,
                                                             size - kPropStreamHeaderSize);
  // Covers the payload only. A wrong entry count in the header is caught by the loop and the end
  // check below.
  if (Crc32(payload) != ReadU32LE(data.data() + 12)) return kSTG_E_DOCFILECORRUPT;

  entries->clear();
  if (!entries->TryReserve(count)) return kE_OUTOFMEMORY;
  PayloadReader reader(payload);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::optional<RecordEntry> entry = reader.Entry();
    if (!entry) return kSTG_E_DOCFILECORRUPT;
    // A name stored twice makes the record damaged. The payload is small
    // (kMaxPropStreamPayload), so comparing with each earlier name is cheap.
    for (const RecordEntry& earlier : *entries) {
      if (SameName(payload, earlier, *entry)) return kSTG_E_DOCFILECORRUPT;
    }
    entries->TryPushBack(*entry);  // reserved above
  }
  // A count that is too high makes Entry run out of bytes; one that is too low leaves bytes over
  // and ends here.
  if (!reader.AtEnd()) return kSTG_E_DOCFILECORRUPT;
  *payloadOut = payload;
  *recordSize = size;
  return kS_OK;
}

// A checked record as a bag the property exchange reads. A text value is
// the one thing made on reading; when memory for it runs out the bag
// remembers that and answers nothing.
class RecordBag : public PropertyBag {
 public:
  // Keeps a view and a reference, so the record's bytes and the entry list must outlive the bag.
  RecordBag(std::span<const std::uint8_t> payload, const base::FallibleBuffer<RecordEntry>& entries)
      : m_payload(payload), m_entries(entries) {}

  std::optional<Variant> Read(std::u16string_view name) override {
    for (const RecordEntry& e : m_entries) {
      if (NameIs(m_payload, e, name)) return Value(e);
    }
    return std::nullopt;
  }
  HRESULT Write(std::u16string_view, const Variant&) override { return kE_UNEXPECTED; }

  // Read answers nothing both for an absent name and for a text it had no memory to build; this
  // tells the two apart.
  bool RanOutOfMemory() const override { return m_outOfMemory; }

 private:
  std::optional<Variant> Value(const RecordEntry& e) {
    const std::uint8_t* at = m_payload.data() + e.value;
    switch (static_cast<VarType>(e.type)) {
      case VarType::I2: return Variant::I2(static_cast<std::int16_t>(ReadU16LE(at)));
      case VarType::I4: return Variant::I4(static_cast<std::int32_t>(ReadU32LE(at)));
      case VarType::Bool: return Variant::Bool(ReadU16LE(at) != 0);
      default: break;
    }
    // Only strings get here, since ParseRecord lets no other type through. The units are assembled
    // one by one because the payload holds little-endian bytes with no alignment for char16_t.
    base::FallibleBuffer<char16_t> units;
    std::optional<Variant> text;
    if (units.TryResize(e.textLength)) {
      for (std::size_t i = 0; i < e.textLength; ++i) units[i] = Unit(m_payload, e.value + 2 * i);
      text = Variant::TryStr(std::u16string_view(units.data(), units.size()));
    }
    // Reached both when the buffer could not grow and when the Variant could not be made.
    if (!text) m_outOfMemory = true;
    return text;
  }

  std::span<const std::uint8_t> m_payload;
  const base::FallibleBuffer<RecordEntry>& m_entries;
  bool m_outOfMemory = false;
};

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // Built once, on the first call. Each slot holds the effect of shifting one byte value through
  // the polynomial, lowest bit first, so the loop below takes one lookup per byte. Empty input
  // gives 0.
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
  // Emptied first so that nothing of an earlier record survives, then grown to a zeroed header
  // that is filled in at the end.
  if (!out.TryResize(0) || !out.TryResize(kPropStreamHeaderSize, 0)) return kE_OUTOFMEMORY;
  CStreamSaveExchange px(out);
  control.DoPropExchange(px);
  if (!px.ok()) return kE_OUTOFMEMORY;
  // Taken only after the exchange, because appending may move the buffer.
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
  // Memory is the only reason the other overload fails, so bad_alloc loses no information.
  if (Failed(SaveToStream(control, &record))) throw std::bad_alloc();
  return std::vector<std::uint8_t>(record.begin(), record.end());
}

HRESULT GetPropStreamRecordSize(std::span<const std::uint8_t> header, std::size_t* size) {
  if (header.size() < kPropStreamHeaderSize) return kSTG_E_READFAULT;
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) return kSTG_E_DOCFILECORRUPT;
  const std::uint16_t format = ReadU16LE(header.data() + 4);
  // Saving writes kPropStreamFormatVersion, so 0 means damage, while a higher number means a newer
  // writer and gets its own result.
  if (format == 0) return kSTG_E_DOCFILECORRUPT;
  if (format > kPropStreamFormatVersion) return kSTG_E_OLDDLL;
  const std::uint32_t payload = ReadU32LE(header.data() + 8);
  // Checked before the addition, so the size is at most 16 + 65536 = 65552 and cannot overflow.
  if (payload > kMaxPropStreamPayload) return kSTG_E_DOCFILECORRUPT;
  *size = kPropStreamHeaderSize + payload;
  return kS_OK;
}

HRESULT LoadFromStream(COleControl& control, std::span<const std::uint8_t> data,
                       std::size_t* consumed) {
  base::FallibleBuffer<RecordEntry> entries;
  std::span<const std::uint8_t> payload;
  std::size_t size = 0;
  const HRESULT hr = ParseRecord(data, &entries, &payload, &size);
  if (Failed(hr)) return hr;
  // Every byte checked: only now does the control see the values.
  RecordBag bag(payload, entries);
  const HRESULT loaded = LoadFromBag(control, bag);
  if (Failed(loaded)) return loaded;
  // Written only on success; a failed load leaves the caller's value alone.
  if (consumed) *consumed = size;
  return kS_OK;
}

HRESULT PropertySnapshot::Take(COleControl& control) {
  m_modified = control.IsModified();
  std::size_t size = 0;
  if (Failed(SaveToStream(control, &m_record))) return kE_OUTOFMEMORY;
  // m_payload points into m_record, so the record must stay unchanged for as long as the snapshot
  // is used.
  return ParseRecord(m_record.span(), &m_entries, &m_payload, &size);
}

void PropertySnapshot::Restore(COleControl& control) const {
  // Needs an earlier Take that returned S_OK, which is what filled the payload and entries.
  RecordBag bag(m_payload, m_entries);
  CPropertyBagExchange px(bag, true);
  control.DoPropExchange(px);
  // Set after the exchange, so the flag ends as recorded whatever loading the properties did to
  // it.
  control.SetModifiedFlag(m_modified);
}

}  // namespace orvane
