/*
 * Exercises saving, loading and resetting a control's properties through the named bag and the
 * binary stream. One small control serves the tests; its fields start at values that differ from
 * its exchange defaults, so an untouched control can be told from a defaulted one. Tests that care
 * about repaints place it in a headless container that counts the requests. Invalid stream records
 * are put together byte by byte with helpers, or made by altering or cutting a good record.
 */
#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/framework/ole_control.h"
#include "mapcontrol/framework/prop_bag_exchange.h"
#include "mapcontrol/framework/prop_stream_exchange.h"

namespace orvane {
namespace {

// A control with three saved properties and a version of its own.
class SavedControl : public COleControl {
 public:
  // Starting modified lets a test see both that a successful load clears the flag and that a
  // failed one leaves it set.
  SavedControl() { SetModifiedFlag(true); }
  // These starting values (false, 0, 0) all differ from the defaults in DoPropExchange (true, 7,
  // -1).
  bool flag = false;
  std::int16_t level = 0;
  std::int16_t count = 0;
  std::uint32_t loadedVersion = 0;

  DispatchTable GetDispatchTable() const override { return {}; }
  EventTable GetEventTable() const override { return {}; }
  MessageTable GetMessageTable() const override { return {}; }
  bool OnDraw(platform::DeviceContext*, const Rect&, const Rect&) override { return true; }

  void DoPropExchange(CPropExchange& px) override {
    // The local is what a save writes; on load the exchange overwrites it, and the result is kept
    // in loadedVersion for the tests.
    std::uint32_t version = MakeVersion(2, 3);
    px.ExchangeVersion(&version, MakeVersion(2, 3), true);
    if (px.IsLoading()) loadedVersion = version;
    // The bag test expects exactly four entries, which holds only while the base class stores none
    // of its own.
    COleControl::DoPropExchange(px);
    px.ExchangeBool(u"Flag", &flag, true);
    px.ExchangeShort(u"Level", &level, 7);
    px.ExchangeShort(u"Count", &count, -1);
  }
};

// Hands a SavedControl to the container at construction, which is what makes the static_cast in
// ctrl() valid.
struct Hosted {
  Hosted() : container(std::make_unique<SavedControl>()) {}
  SavedControl& ctrl() { return static_cast<SavedControl&>(container.control()); }
  HeadlessContainer container;
};

void ExpectValues(const SavedControl& c, bool flag, std::int16_t level, std::int16_t count) {
  EXPECT_EQ(c.flag, flag);
  EXPECT_EQ(c.level, level);
  EXPECT_EQ(c.count, count);
}

TEST(PropertyBagTest, SavesTheVersionThenEachPropertyByNameInOrder) {
  SavedControl c;
  c.flag = false;
  c.level = -5;
  c.count = 300;
  MemoryPropertyBag bag;
  ASSERT_EQ(SaveToBag(c, bag), kS_OK);
  // Comparing whole vectors checks the order and the number of entries as well as their contents.
  // The version word is (2 << 16) | 3 = 0x00020003.
  const std::vector<MemoryPropertyBag::Entry> want = {
      {u"_Version", Variant::I4(0x00020003)},
      {u"Flag", Variant::Bool(false)},
      {u"Level", Variant::I2(-5)},
      {u"Count", Variant::I2(300)},
  };
  EXPECT_EQ(bag.entries(), want);
}

TEST(PropertyBagTest, LoadConvertsEachValueOrTakesItsDefault) {
  struct Case {
    const char* what;
    const char16_t* name;
    Variant stored;
    bool flag;
    std::int16_t level;
  };
  // Defaults: Flag true, Level 7.
  const Case cases[] = {
      {"level as text", u"Level", Variant::Str(u"1000"), true, 1000},
      {"level as text with blanks", u"Level", Variant::Str(u" -3 "), true, -3},
      {"level that is no number", u"Level", Variant::Str(u"abc"), true, 7},
      {"level over 16 bits", u"Level", Variant::I4(40000), true, 7},
      {"level as a real", u"Level", Variant::R8(2.5), true, 2},
      {"level null", u"Level", Variant::Null(), true, 7},
      {"name in other case", u"LEVEL", Variant::I2(9), true, 9},
      {"flag as text", u"Flag", Variant::Str(u"False"), false, 7},
      {"flag as a number", u"Flag", Variant::Str(u"0"), false, 7},
      {"flag unreadable", u"Flag", Variant::Str(u"maybe"), true, 7},
      {"nothing stored", u"Other", Variant::I2(1), true, 7},
  };
  // Each case stores a single value, so the properties it does not name must come out at their
  // defaults. 40000 is above the 16-bit maximum of 32767 and gives 7 instead of a wrapped number,
  // and 2.5 loads as 2, not 3.
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    SavedControl c;
    MemoryPropertyBag bag;
    bag.Write(cs.name, cs.stored);
    ASSERT_EQ(LoadFromBag(c, bag), kS_OK);
    // No case stores Count or a version, hence the fixed -1 and version 2.3.
    ExpectValues(c, cs.flag, cs.level, -1);
    EXPECT_EQ(c.loadedVersion, MakeVersion(2, 3));
  }
}

TEST(PropertyBagTest, LoadReportsTheStoredVersion) {
  SavedControl c;
  MemoryPropertyBag bag;
  // Version 1.0 differs from the default 2.3, so the result can only have come from the bag.
  bag.Write(u"_Version", Variant::I4(0x00010000));
  ASSERT_EQ(LoadFromBag(c, bag), kS_OK);
  EXPECT_EQ(c.loadedVersion, MakeVersion(1, 0));
}

// A bag that refuses its second write.
class FailingBag : public MemoryPropertyBag {
 public:
  HRESULT Write(std::u16string_view name, const Variant& value) override {
    // The count goes up before the test, so it includes the refused write. The second write is
    // Flag, right after the version.
    if (++writes == 2) return kE_FAIL;
    return MemoryPropertyBag::Write(name, value);
  }
  int writes = 0;
};

TEST(PropertyBagTest, SaveStopsAtTheFirstFailedWrite) {
  SavedControl c;
  FailingBag bag;
  EXPECT_EQ(SaveToBag(c, bag), kE_FAIL);
  // The control still offers Level and Count after the failure, but the exchange drops them before
  // they reach the bag.
  EXPECT_EQ(bag.writes, 2);
}

// A bag that answers "Level" and then says memory for "Count" ran out.
class ExhaustedBag : public MemoryPropertyBag {
 public:
  std::optional<Variant> Read(std::u16string_view name) override {
    // Count is the last property exchanged, so Flag and Level have already been overwritten when
    // memory runs out.
    if (name == u"Count") {
      ranOut = true;
      return std::nullopt;
    }
    return MemoryPropertyBag::Read(name);
  }
  bool RanOutOfMemory() const override { return ranOut; }
  bool ranOut = false;
};

// A load that runs out of memory part way leaves every property, and the
// modified flag, as they were, whichever property it had read already.
TEST(PropertyBagTest, LoadThatRunsOutOfMemoryLeavesTheControlAsItWas) {
  Hosted h;
  h.ctrl().flag = false;
  h.ctrl().level = 12;
  h.ctrl().count = 34;
  ASSERT_TRUE(h.ctrl().IsModified());
  ExhaustedBag bag;
  // The stored values differ from the ones held, so a restore that missed Flag or Level would
  // show.
  bag.Write(u"Flag", Variant::Bool(true));
  bag.Write(u"Level", Variant::I2(99));
  EXPECT_EQ(LoadFromBag(h.ctrl(), bag), kE_OUTOFMEMORY);
  ExpectValues(h.ctrl(), false, 12, 34);
  EXPECT_TRUE(h.ctrl().IsModified());
  EXPECT_EQ(h.container.repaintRequests(), 0);
}

TEST(PropertyBagTest, InitNewGivesDefaultsUnmodifiedAndRepaints) {
  Hosted h;
  h.ctrl().level = 42;
  ASSERT_TRUE(h.ctrl().IsModified());
  h.ctrl().OnInitNew();
  ExpectValues(h.ctrl(), true, 7, -1);
  EXPECT_FALSE(h.ctrl().IsModified());
  EXPECT_EQ(h.container.repaintRequests(), 1);
}

TEST(PropertyBagTest, LoadLeavesTheControlUnmodifiedAndRepaints) {
  Hosted h;
  ASSERT_TRUE(h.ctrl().IsModified());
  MemoryPropertyBag bag;
  // An empty bag is still a complete load: every property takes its default, the flag is cleared
  // and one repaint is requested.
  ASSERT_EQ(LoadFromBag(h.ctrl(), bag), kS_OK);
  EXPECT_FALSE(h.ctrl().IsModified());
  EXPECT_EQ(h.container.repaintRequests(), 1);
}

TEST(PropertyExchangeTest, ResetGivesEveryDefaultAndRepaints) {
  Hosted h;
  h.ctrl().flag = false;
  h.ctrl().level = 100;
  h.ctrl().OnResetState();
  ExpectValues(h.ctrl(), true, 7, -1);
  EXPECT_EQ(h.container.repaintRequests(), 1);
}

// 0xCBF43926 is the well-known check value of the common CRC-32 over the digits 1 to 9. Empty
// input gives 0 because the initial and final inversions cancel out.
TEST(Crc32Test, CheckValue) {
  const std::uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(text), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

// Hand-made records, for what a save never writes.
void U16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  // Low byte first: 0x0102 is stored as 02 01.
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Low half first, so 0x00020003 becomes 03 00 02 00.
  U16(out, static_cast<std::uint16_t>(v));
  U16(out, static_cast<std::uint16_t>(v >> 16));
}
// The length counts UTF-16 units and no terminator follows: "Level" takes 2 + 10 = 12 bytes.
void Name(std::vector<std::uint8_t>& out, std::u16string_view name) {
  U16(out, static_cast<std::uint16_t>(name.size()));
  for (char16_t c : name) U16(out, c);
}
// An entry is its name, a 16-bit type tag and the value; for "Level" that is 12 + 2 + 2 = 16
// bytes.
std::vector<std::uint8_t> EntryI2(std::u16string_view name, std::int16_t v) {
  std::vector<std::uint8_t> out;
  Name(out, name);
  U16(out, 2);
  U16(out, static_cast<std::uint16_t>(v));
  return out;
}
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Builds a 16-byte header and appends the payload: magic at 0, format at 4, entry count at 6,
// payload size at 8 and checksum at 12. The checksum is computed from whatever payload is given,
// so a malformed entry gets past it and reaches the entry checks. The count is taken as passed and
// may disagree with the payload.
std::vector<std::uint8_t> Record(std::uint16_t count, const std::vector<std::uint8_t>& payload,
                                 std::uint16_t format = 1) {
  std::vector<std::uint8_t> out = {'O', 'R', 'V', 'P'};
  U16(out, format);
  U16(out, count);
  U32(out, static_cast<std::uint32_t>(payload.size()));
  U32(out, Crc32(payload));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Takes the bytes by value, so the caller's record stays whole.
std::vector<std::uint8_t> Shortened(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(PropertyStreamTest, RoundTripsAndReadsOnlyItsOwnRecord) {
  SavedControl saved;
  saved.flag = false;
  // The two ends of the 16-bit range, to show that sign and width survive the trip.
  saved.level = -32768;
  saved.count = 32767;
  std::vector<std::uint8_t> bytes = SaveToStream(saved);

  std::size_t size = 0;
  // Passing the header alone shows that a reader can learn the full record size before it fetches
  // the payload.
  ASSERT_EQ(GetPropStreamRecordSize(std::span(bytes).first(kPropStreamHeaderSize), &size), kS_OK);
  EXPECT_EQ(size, bytes.size());

  bytes.push_back(0xAB);  // what the container stores next
  Hosted h;
  std::size_t consumed = 0;
  ASSERT_EQ(LoadFromStream(h.ctrl(), bytes, &consumed), kS_OK);
  // The extra byte is neither refused nor consumed, so the next reader can start right behind the
  // record.
  EXPECT_EQ(consumed, size);
  ExpectValues(h.ctrl(), false, -32768, 32767);
  EXPECT_EQ(h.ctrl().loadedVersion, MakeVersion(2, 3));
  EXPECT_FALSE(h.ctrl().IsModified());
  EXPECT_EQ(h.container.repaintRequests(), 1);
}

TEST(PropertyStreamTest, StoredValuesOfOtherTypesLoadThroughConversion) {
  std::vector<std::uint8_t> level, flag;
  Name(level, u"Level");
  U16(level, 8);  // VT_BSTR
  U32(level, 3);
  for (char16_t c : std::u16string_view(u"123")) U16(level, c);
  Name(flag, u"Flag");
  U16(flag, 3);  // VT_I4
  U32(flag, 0);
  SavedControl c;
  ASSERT_EQ(LoadFromStream(c, Record(2, Join({level, flag}))), kS_OK);
  // False proves that the stored 0 was read, since a missing Flag would load as true. Count is not
  // in the record and takes -1.
  ExpectValues(c, false, 123, -1);
}

TEST(PropertyStreamTest, RefusesWhatIsNoValidRecordAndChangesNothing) {
  const std::vector<std::uint8_t> level = EntryI2(u"Level", 5);
  std::vector<std::uint8_t> wrongMagic = Record(1, level);
  wrongMagic[0] = 'X';
  std::vector<std::uint8_t> badCrc = Record(1, level);
  // Offset 12 is the first checksum byte; the payload itself stays intact.
  badCrc[12] ^= 1;
  std::vector<std::uint8_t> huge = Record(1, level);
  // Offset 11 is the top byte of the payload size, turning 16 into 0x7F000010.
  huge[11] = 0x7F;
  std::vector<std::uint8_t> badBool;
  Name(badBool, u"Flag");
  U16(badBool, 11);
  // The value 1 is refused because a stored boolean has to be 0 or -1.
  U16(badBool, 1);
  std::vector<std::uint8_t> unknownType;
  Name(unknownType, u"Level");
  U16(unknownType, 5);  // VT_R8
  U32(unknownType, 0);
  U32(unknownType, 0);
  std::vector<std::uint8_t> emptyName;
  Name(emptyName, u"");
  U16(emptyName, 2);
  U16(emptyName, 0);
  std::vector<std::uint8_t> longString;
  Name(longString, u"Level");
  U16(longString, 8);
  // Claims 0x40000000 characters, which is 0x80000000 bytes of UTF-16, with none following.
  U32(longString, 0x40000000);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    HRESULT hr;
  };
  // Input that ends too early is a read fault, bad content is corruption, and a format above 1 has
  // a code of its own. The huge size counts as corruption although its bytes are missing too, so
  // the size limit takes precedence. The duplicate name differs only in case, and the last case
  // shows that a good entry is not applied when a later one is bad.
  const Case cases[] = {
      {"empty", {}, kSTG_E_READFAULT},
      {"header cut short", Shortened(Record(1, level), 15), kSTG_E_READFAULT},
      {"payload cut short", Shortened(Record(1, level), Record(1, level).size() - 1), kSTG_E_READFAULT},
      {"wrong magic", wrongMagic, kSTG_E_DOCFILECORRUPT},
      {"format 0", Record(1, level, 0), kSTG_E_DOCFILECORRUPT},
      {"newer format", Record(1, level, 2), kSTG_E_OLDDLL},
      {"payload size beyond reason", huge, kSTG_E_DOCFILECORRUPT},
      {"checksum mismatch", badCrc, kSTG_E_DOCFILECORRUPT},
      {"more entries counted than stored", Record(2, level), kSTG_E_DOCFILECORRUPT},
      {"bytes after the last entry", Record(0, level), kSTG_E_DOCFILECORRUPT},
      {"name stored twice", Record(2, Join({level, EntryI2(u"LEVEL", 6)})), kSTG_E_DOCFILECORRUPT},
      {"boolean neither 0 nor -1", Record(1, badBool), kSTG_E_DOCFILECORRUPT},
      {"unknown value type", Record(1, unknownType), kSTG_E_DOCFILECORRUPT},
      {"empty name", Record(1, emptyName), kSTG_E_DOCFILECORRUPT},
      {"string longer than the payload", Record(1, longString), kSTG_E_DOCFILECORRUPT},
      {"valid entry before a bad one", Record(2, Join({level, badBool})), kSTG_E_DOCFILECORRUPT},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Hosted h;
    h.ctrl().level = 42;
    // A marker value: a refused load must not write `consumed` at all.
    std::size_t consumed = 99;
    EXPECT_EQ(LoadFromStream(h.ctrl(), cs.bytes, &consumed), cs.hr);
    EXPECT_EQ(consumed, 99u);
    // A partly applied load would show here as 5 or as one of the defaults true, 7 and -1.
    ExpectValues(h.ctrl(), false, 42, 0);
    EXPECT_TRUE(h.ctrl().IsModified());
    EXPECT_EQ(h.container.repaintRequests(), 0);
  }
}

// Every single damaged byte and every shortened copy of a saved record is
// refused: the header fields, the checksum and the entries cover it all.
TEST(PropertyStreamTest, EveryDamagedByteOrShortenedRecordIsRefused) {
  SavedControl saved;
  saved.level = 12;
  const std::vector<std::uint8_t> bytes = SaveToStream(saved);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Flips the lowest bit, the highest bit and then all bits of the byte.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE(testing::Message() << "byte " << i << " xor " << int(flip));
      std::vector<std::uint8_t> damaged = bytes;
      damaged[i] ^= flip;
      SavedControl c;
      // Only failure is asserted, because the code depends on the byte: the format's low byte
      // becomes 0 (corrupt) under 0x01 but 0x81 (newer format) under 0x80.
      EXPECT_TRUE(Failed(LoadFromStream(c, damaged)));
      EXPECT_EQ(c.level, 0);
    }
    SCOPED_TRACE(testing::Message() << "first " << i << " bytes");
    SavedControl c;
    // `i` stays below the full size, so each prefix lacks at least one byte, and the result is a
    // read fault even once the header is complete.
    EXPECT_EQ(LoadFromStream(c, std::span(bytes).first(i)), kSTG_E_READFAULT);
  }
}

}  // namespace
}  // namespace orvane
