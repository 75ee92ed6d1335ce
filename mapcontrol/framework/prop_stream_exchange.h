#pragma once
// Persistence as bytes: a control's properties saved as one binary record,
// the form a container's document stream holds. The record delimits
// itself, so a reader takes exactly its bytes out of a stream that goes
// on with other data, and it carries a checksum, so damaged bytes are
// refused instead of loaded.
//
// Layout, all numbers little-endian:
//   header (16 bytes)
//     0  4  magic "ORVP"
//     4  2  format version, 1
//     6  2  number of entries
//     8  4  payload size in bytes (what follows the header)
//    12  4  CRC-32 (IEEE 802.3) of the payload
//   payload: the entries in exchange order, each
//     2     name length n in UTF-16 units, 1..255
//     2n    the name
//     2     value type (automation VT_ value): VT_I2, VT_I4, VT_BOOL, VT_BSTR
//     ...   the value: I2 2 bytes; I4 4 bytes; BOOL 2 bytes, 0 or 0xFFFF;
//           BSTR a 4-byte length in UTF-16 units, then the units
// The entries are the ones a property bag would receive: the exchange
// version under "_Version" first, then each property under its name.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/fallible_buffer.h"
#include "mapcontrol/framework/types.h"

namespace orvane {

class COleControl;

inline constexpr std::size_t kPropStreamHeaderSize = 16;
inline constexpr std::uint16_t kPropStreamFormatVersion = 1;
// Far above what any control stores; keeps a damaged size from asking a
// stream reader for gigabytes.
inline constexpr std::uint32_t kMaxPropStreamPayload = 64 * 1024;

// Storage results, with their Windows values.
inline constexpr HRESULT kSTG_E_READFAULT = Hr(0x8003001E);       // record cut short
inline constexpr HRESULT kSTG_E_OLDDLL = Hr(0x80030105);          // newer format version
inline constexpr HRESULT kSTG_E_DOCFILECORRUPT = Hr(0x80030109);  // not a valid record

// The control's properties as one record, into `*record` (emptied first).
// S_OK, or E_OUTOFMEMORY when memory for the record ran out; nothing
// throws. A control exchanges each property once.
HRESULT SaveToStream(COleControl& control, base::FallibleBuffer<std::uint8_t>* record);
// The same as a vector, for callers that are no host's call; throws
// std::bad_alloc when memory runs out.
std::vector<std::uint8_t> SaveToStream(COleControl& control);

// The size of the whole record (header and payload) that starts with
// `header`, which holds at least kPropStreamHeaderSize bytes, so that a
// stream reader can fetch exactly one record. S_OK with `*size` set;
// STG_E_READFAULT when `header` is too short; STG_E_DOCFILECORRUPT for a
// wrong magic or an impossible payload size; STG_E_OLDDLL for a newer
// format. `*size` is untouched on failure.
HRESULT GetPropStreamRecordSize(std::span<const std::uint8_t> header, std::size_t* size);

// Loads `control` from the record at the start of `data`; bytes after the
// record are not read. The whole record is checked before anything is
// applied: on any failure the control is exactly as it was. S_OK with
// `*consumed` (when given) set to the record size; the results of
// GetPropStreamRecordSize, STG_E_READFAULT when the payload is cut short,
// STG_E_DOCFILECORRUPT for a checksum mismatch, a malformed entry or a
// name stored twice; E_OUTOFMEMORY (the control then holds what it held
// before, when its properties are numbers). Nothing throws. After a load
// the control counts as unmodified and a repaint is requested, as after a
// property bag load.
HRESULT LoadFromStream(COleControl& control, std::span<const std::uint8_t> data,
                       std::size_t* consumed = nullptr);

// Where one entry of a checked record sits in its payload.
struct PropRecordEntry {
  std::size_t name;  // offset of the name's units
  std::uint16_t nameLength;
  std::uint16_t type;  // VT_ value
  std::size_t value;   // offset of the value (of a string: of its units)
  std::uint32_t textLength;
};

// What a control holds, as a checked record, to put back when a load
// fails part way. Taking it answers S_OK or E_OUTOFMEMORY; putting it back
// (with the modified flag as it was) needs no memory when the control's
// properties are numbers. Nothing throws.
class PropertySnapshot {
 public:
  HRESULT Take(COleControl& control);
  void Restore(COleControl& control) const;

 private:
  base::FallibleBuffer<std::uint8_t> m_record;
  base::FallibleBuffer<PropRecordEntry> m_entries;
  std::span<const std::uint8_t> m_payload;
  bool m_modified = false;
};

// CRC-32 (IEEE 802.3, reflected, initial and final value 0xFFFFFFFF).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace orvane
