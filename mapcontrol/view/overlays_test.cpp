/*
 * Exercises the two overlay lists through the same add and remove functions the automation methods
 * use, comparing returned indexes, list sizes and stored fields with expected values. Most tests
 * add through two small helpers, which also check the changed flag against the returned index.
 * Table-driven cases cover argument limits, short fixed sequences cover matching and removal by
 * index, and a long pseudo-random run compares the list with a plain vector. Each test builds its
 * own lists, so none depends on another or on the order they run in.
 */
#include "mapcontrol/view/overlays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orvane {
namespace {

// Adds one object and returns the index unchanged. The check inside is non-fatal, so a wrong flag
// is reported and the caller still gets its index to compare.
std::int32_t AddObject(DrawObjectList& list, std::int16_t x, std::int16_t y, std::int16_t type,
                       std::int16_t size, std::int32_t color) {
  // Starts false, so an add that leaves the flag alone reads as no change.
  bool changed = false;
  const std::int32_t index = AddDrawObject(list, x, y, type, size, color, &changed);
  EXPECT_EQ(changed, index != -1);
  return index;
}

// The rect counterpart of AddObject. It takes width and height, while the record keeps right and
// bottom.
std::int32_t AddRect(DrawRectList& list, std::int16_t x, std::int16_t y, std::int16_t w,
                     std::int16_t h, std::int16_t mode, std::int32_t color) {
  bool changed = false;
  const std::int32_t index = AddDrawRect(list, x, y, w, h, mode, color, &changed);
  EXPECT_EQ(changed, index != -1);
  return index;
}

// Adds to the two lists alternate, so a counter shared between them would show up as 1 where the
// first rect must get 0.
TEST(OverlayListsTest, IndexesCountSeparatelyFromZero) {
  DrawObjectList objects;
  DrawRectList rects;
  EXPECT_EQ(AddObject(objects, 1, 1, 1, 1, 0), 0);
  EXPECT_EQ(AddRect(rects, 1, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(AddObject(objects, 1, 1, 1, 1, 0), 1);
  EXPECT_EQ(AddRect(rects, 1, 1, 1, 1, 0, 0), 1);
}

TEST(OverlayListsTest, AddDrawObjectValidatesEveryArgument) {
  struct Case { const char* what; std::int16_t x, y, type, size; std::int32_t color; bool accepted; };
  // Values sit on both sides of each limit: type 255 is accepted and 256 refused, colour 0xFFFFFF
  // accepted and 0x1000000 refused. Type 0 is accepted although it is not one of the drawn shapes.
  const Case cases[] = {
      {"x -1", -1, 0, 1, 1, 0, false},       {"y -1", 0, -1, 1, 1, 0, false},
      {"type -1", 0, 0, -1, 1, 0, false},    {"type 256", 0, 0, 256, 1, 0, false},
      {"size -1", 0, 0, 1, -1, 0, false},    {"size 300", 0, 0, 1, 300, 0, false},
      {"color -1", 0, 0, 1, 1, -1, false},   {"color 0x1000000", 0, 0, 1, 1, 0x1000000, false},
      {"color 0xFFFFFF", 0, 0, 1, 1, 0xFFFFFF, true},
      {"type 0", 0, 0, 0, 1, 0, true},       {"type 255, size 255", 0, 0, 255, 255, 0, true},
      {"far cell", 32767, 32767, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawObjectList list;
    const std::int32_t index = AddObject(list, c.x, c.y, c.type, c.size, c.color);
    EXPECT_EQ(index, c.accepted ? 0 : -1);
    // Fatal, because list[0] below may only be read when a record exists.
    ASSERT_EQ(list.size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
      EXPECT_EQ(list[0]->x, c.x);
      EXPECT_EQ(list[0]->type, c.type);
      EXPECT_EQ(list[0]->size, c.size);
      EXPECT_EQ(list[0]->color, c.color);
    }
    // A remove applies the same tests before it looks at the list.
    EXPECT_EQ(RemoveDrawObject(list, c.x, c.y, c.type, c.size, c.color), c.accepted);
  }
}

// The two records are equal, so a size of 1 after the first call shows that one call takes a
// single record and leaves its duplicate.
TEST(OverlayListsTest, RemoveDrawObjectTakesOnlyTheFirstMatch) {
  DrawObjectList list;
  AddObject(list, 3, 4, 2, 5, 0x123456);
  AddObject(list, 3, 4, 2, 5, 0x123456);
  EXPECT_TRUE(RemoveDrawObject(list, 3, 4, 2, 5, 0x123456));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(RemoveDrawObject(list, 3, 4, 2, 5, 0x123456));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(RemoveDrawObject(list, 3, 4, 2, 5, 0x123456));
}

// Each call differs from the stored record in exactly one field, in the order x, y, type, size,
// colour, so a comparison that skipped a field would remove the record.
TEST(OverlayListsTest, RemoveDrawObjectComparesEveryField) {
  DrawObjectList list;
  AddObject(list, 3, 4, 2, 5, 7);
  EXPECT_FALSE(RemoveDrawObject(list, 4, 4, 2, 5, 7));
  EXPECT_FALSE(RemoveDrawObject(list, 3, 5, 2, 5, 7));
  EXPECT_FALSE(RemoveDrawObject(list, 3, 4, 1, 5, 7));
  EXPECT_FALSE(RemoveDrawObject(list, 3, 4, 2, 6, 7));
  EXPECT_FALSE(RemoveDrawObject(list, 3, 4, 2, 5, 8));
  EXPECT_EQ(list.size(), 1u);
}

TEST(OverlayListsTest, RemoveAtMovesLaterEntriesDown) {
  DrawObjectList objects;
  for (std::int16_t x = 0; x < 3; ++x) AddObject(objects, x, 0, 1, 1, 0);
  EXPECT_FALSE(RemoveDrawObjectAt(objects, -1));
  EXPECT_FALSE(RemoveDrawObjectAt(objects, 3));
  // Index 0 of three takes Erase's front branch: no record moves, only the head advances, and
  // index 1 then reads the slot that held x = 2.
  EXPECT_TRUE(RemoveDrawObjectAt(objects, 0));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]->x, 2);
  // Index 2 was valid before the removal; now it equals the size and is refused.
  EXPECT_FALSE(RemoveDrawObjectAt(objects, 2));

  DrawRectList rects;
  for (std::int16_t x = 0; x < 3; ++x) AddRect(rects, x, 0, 1, 1, 0, 0);
  EXPECT_FALSE(RemoveDrawRectAt(rects, -1));
  // The middle of three takes Erase's other branch (1 < 3 - 1 - 1 is false), which moves the last
  // record down one slot.
  EXPECT_TRUE(RemoveDrawRectAt(rects, 1));
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1]->left, 2);
  EXPECT_FALSE(RemoveDrawRectAt(rects, 2));
}

TEST(OverlayListsTest, AddDrawRectValidatesAndKeepsTheLowModeBits) {
  // A storedMode of -1 marks a case that must be refused; other values are the mode expected in
  // the record.
  struct Case { const char* what; std::int16_t x, y, w, h, mode; std::int32_t color; int storedMode; };
  // Too large a mode is cut to its low eight bits, not refused as an object's type is: 256 gives
  // 0, 257 gives 1 and 32767 (0x7FFF) gives 255. A negative mode is still refused.
  const Case cases[] = {
      {"x -1", -1, 0, 1, 1, 0, 0, -1},        {"y -1", 0, -1, 1, 1, 0, 0, -1},
      {"width -1", 0, 0, -1, 1, 0, 0, -1},    {"height -1", 0, 0, 1, -1, 0, 0, -1},
      {"mode -1", 0, 0, 1, 1, -1, 0, -1},     {"color -1", 0, 0, 1, 1, 0, -1, -1},
      {"color 0x1000000", 0, 0, 1, 1, 0, 0x1000000, -1},
      {"mode 256", 0, 0, 1, 1, 256, 0, 0},    {"mode 257", 0, 0, 1, 1, 257, 0, 1},
      {"mode 32767", 0, 0, 1, 1, 32767, 0, 255},
      {"empty rect", 5, 6, 0, 0, 0, 0, 0},
      {"largest", 32767, 32767, 32767, 32767, 2, 0xFFFFFF, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawRectList list;
    const std::int32_t index = AddRect(list, c.x, c.y, c.w, c.h, c.mode, c.color);
    if (c.storedMode < 0) {
      EXPECT_EQ(index, -1);
      EXPECT_TRUE(list.empty());
      EXPECT_FALSE(RemoveDrawRect(list, c.x, c.y, c.w, c.h, c.mode, c.color));
      continue;
    }
    ASSERT_EQ(index, 0);
    const CDrawRect& r = *list[0];
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    EXPECT_EQ(r.right, std::int32_t{c.x} + c.w);  // 32-bit sums, up to 65,534
    EXPECT_EQ(r.bottom, std::int32_t{c.y} + c.h);
    EXPECT_EQ(r.mode, c.storedMode);
  }
}

TEST(OverlayListsTest, RemoveDrawRectMatchesStoredModeAndSize) {
  DrawRectList list;
  AddRect(list, 1, 1, 2, 2, 256, 9);
  // Two equal records, so that each spelling of the mode below has one to remove.
  AddRect(list, 1, 1, 2, 2, 256, 9);
  EXPECT_TRUE(RemoveDrawRect(list, 1, 1, 2, 2, 0, 9));    // stored as 0
  EXPECT_TRUE(RemoveDrawRect(list, 1, 1, 2, 2, 256, 9));  // low bits 0 too
  EXPECT_TRUE(list.empty());

  AddRect(list, 5, 5, 10, 10, 0, 9);
  // Width and height, not right and bottom.
  EXPECT_FALSE(RemoveDrawRect(list, 5, 5, 15, 15, 0, 9));
  EXPECT_FALSE(RemoveDrawRect(list, 5, 5, 10, 10, 1, 9));
  EXPECT_FALSE(RemoveDrawRect(list, 5, 5, 10, 10, 0, 8));
  EXPECT_TRUE(RemoveDrawRect(list, 5, 5, 10, 10, 0, 9));
  EXPECT_FALSE(RemoveDrawRect(list, 5, 5, 10, 10, 0, 9));
}

// Adds and removals at the front, the back and in between, across the
// list's growth and with its start anywhere in its storage, keep the
// records in the order a plain array of them has.
TEST(OverlayListsTest, RemovalsAnywhereKeepTheIndexOrder) {
  DrawObjectList list;
  std::vector<std::int16_t> model;
  // The fixed seed makes every run repeat the same steps, so a failing step number can be
  // reproduced.
  std::mt19937 random(7);
  std::int16_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned what = random() % 8;
    // Half the draws add. An empty model forces an add, which also keeps the size - 1 and the
    // remainder by size below from working on zero.
    if (what < 4 || model.empty()) {
      ASSERT_EQ(AddObject(list, next, 0, 1, 1, 0), static_cast<std::int32_t>(model.size()));
      model.push_back(next);
      // Wraps within 0 to 32767, since a negative x would be refused.
      next = static_cast<std::int16_t>((next + 1) & 0x7FFF);
    } else {
      // 4 removes the front, 5 the back, and 6 or 7 a random index, so both of Erase's branches
      // are used and the head moves through the storage.
      const std::size_t index = what == 4 ? 0 : what == 5 ? model.size() - 1 : random() % model.size();
      ASSERT_TRUE(RemoveDrawObjectAt(list, static_cast<std::int32_t>(index)));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
    }
    ASSERT_EQ(list.size(), model.size());
    // Sizes are compared at every step, but the whole contents only at every 97th, 207 times in
    // all, which keeps the run short.
    if (step % 97 == 0) {
      std::size_t i = 0;
      for (const auto& record : list) ASSERT_EQ(record->x, model[i++]) << "step " << step;
    }
  }
}

// A full list refuses the next record like any refused entry; a removal
// makes room again.
TEST(OverlayListsTest, EachListKeepsAtMostItsDocumentedCount) {
  DrawObjectList objects;
  DrawRectList rects;
  // Fatal checks, so the first wrong index ends the test instead of reporting up to a million
  // failures.
  for (std::size_t i = 0; i < kMaxDrawObjects; ++i) ASSERT_EQ(AddObject(objects, 1, 2, 1, 1, 0), static_cast<std::int32_t>(i));
  for (std::size_t i = 0; i < kMaxDrawRects; ++i) ASSERT_EQ(AddRect(rects, 1, 2, 1, 1, 0, 0), static_cast<std::int32_t>(i));
  // Doubling from 16 has brought the storage to 1,048,576 slots by now, so this refusal comes from
  // the record limit and not from a failed growth.
  EXPECT_EQ(AddObject(objects, 1, 2, 1, 1, 0), -1);
  EXPECT_EQ(AddRect(rects, 1, 2, 1, 1, 0, 0), -1);
  EXPECT_EQ(objects.size(), kMaxDrawObjects);
  EXPECT_EQ(rects.size(), kMaxDrawRects);
  EXPECT_TRUE(RemoveDrawObjectAt(objects, 0));
  // The new record goes to the end, at index 999,999, not into the position that was freed.
  EXPECT_EQ(AddObject(objects, 1, 2, 1, 1, 0), static_cast<std::int32_t>(kMaxDrawObjects - 1));
}

TEST(OverlayListsTest, RemoveAllEmptiesTheList) {
  DrawObjectList objects;
  DrawRectList rects;
  // Removing all must also work on a list that has never held a record and so has no storage yet.
  RemoveDrawObjects(objects);
  RemoveDrawRects(rects);
  AddObject(objects, 1, 1, 1, 1, 0);
  AddRect(rects, 1, 1, 1, 1, 0, 0);
  RemoveDrawObjects(objects);
  RemoveDrawRects(rects);
  EXPECT_TRUE(objects.empty());
  EXPECT_TRUE(rects.empty());
}

}  // namespace
}  // namespace orvane
