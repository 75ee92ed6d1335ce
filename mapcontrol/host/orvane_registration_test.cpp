/*
 * Checks the order, arguments and results of registration against a fake registrar that writes no
 * registry. FakeRegistrar turns each call into a line of text and answers from its failure
 * switches, so a test sets the switches, runs RegisterServer, UnregisterServer or a category
 * operation, and compares the log. Calls are logged before their result is chosen, so a call told
 * to fail still leaves its line.
 */
#include "mapcontrol/host/orvane_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapcontrol/host/orvane_ids.h"

namespace orvane {
namespace {

// Gives the known GUIDs short names for the log; an unexpected GUID shows up as "?" and breaks the
// comparison.
std::string Name(const Guid& g) {
  if (g == kClsidOrvane) return "control";
  if (g == kClsidOrvanePropPage) return "page";
  if (g == kCatidSafeForScripting) return "scripting";
  if (g == kCatidSafeForInitializing) return "initializing";
  if (g == kLibidOrvaneLib) return "lib";
  return "?";
}

// Records every call as a line; fails the calls it is told to.
class FakeRegistrar : public Registrar {
 public:
  // Each category operation creates and destroys its own Category, so the object keeps only a
  // reference and records into the registrar, which outlives it.
  struct Category : CategoryRegister {
    explicit Category(FakeRegistrar& r) : owner(r) {}
    HRESULT RegisterCategory(const CategoryInfo& info) override {
      // The text is read up to its terminator, so a description stored without one would not
      // compare equal.
      owner.descriptions.emplace_back(info.description);
      owner.log.push_back("define " + Name(info.catid) + " " + std::to_string(info.lcid));
      return owner.categoryResult;
    }
    HRESULT RegisterClassImplCategory(const Guid& clsid, const Guid& catid) override {
      owner.log.push_back("add " + Name(clsid) + " " + Name(catid));
      return owner.categoryResult;
    }
    HRESULT UnRegisterClassImplCategory(const Guid& clsid, const Guid& catid) override {
      owner.log.push_back("remove " + Name(clsid) + " " + Name(catid));
      return owner.categoryResult;
    }
    FakeRegistrar& owner;
  };

  bool RegisterTypeLib(const Guid& libid) override {
    log.push_back("typelib " + Name(libid));
    return !failTypeLib;
  }
  bool UnregisterTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor,
                         std::uint32_t lcid) override {
    log.push_back("untypelib " + Name(libid) + " " + std::to_string(major) + "." +
                  std::to_string(minor) + " " + std::to_string(lcid));
    return !failTypeLib;
  }
  bool RegisterControlClass(const ControlClassInfo& info) override {
    // The info is a local of the factory's UpdateRegistry; the copy lets a test look at the fields
    // after registration has returned.
    control = info;
    log.push_back("class " + Name(info.clsid));
    return failClass != info.clsid;
  }
  bool RegisterPropertyPageClass(const Guid& clsid, int nameId) override {
    log.push_back("pageclass " + Name(clsid) + " " + std::to_string(nameId));
    return failClass != clsid;
  }
  bool UnregisterClass(const Guid& clsid, const char16_t* progId) override {
    // The suffix records only whether a ProgID was given, which tells the control's removal from
    // the page's.
    log.push_back("unclass " + Name(clsid) + (progId ? " progid" : ""));
    return failClass != clsid;
  }
  HRESULT CreateCategoryRegister(std::unique_ptr<CategoryRegister>* out) override {
    // Returns with out still empty, so the caller has to act on the result before it looks at the
    // pointer.
    if (!haveCategoryManager) return Hr(0x80040154);  // REGDB_E_CLASSNOTREG
    *out = std::make_unique<Category>(*this);
    return kS_OK;
  }

  bool failTypeLib = false;
  // The class whose register and unregister calls return false; the other class still succeeds.
  Guid failClass{};
  bool haveCategoryManager = true;
  // Answer of all three category calls, which are logged whatever it is.
  HRESULT categoryResult = kS_OK;
  std::vector<std::string> log;
  std::vector<std::u16string> descriptions;
  ControlClassInfo control{};
};

using Log = std::vector<std::string>;

// The seven calls of a complete registration in order. The page's line is last, so dropping one
// entry gives the log of a run that stops at the control.
const Log kFullRegistration = {
    "typelib lib",
    "define scripting 1033",    "add control scripting",
    "define initializing 1033", "add control initializing",
    "class control",            "pageclass page 2",
};

TEST(Registration, RegistersTypeLibraryThenBothClassesWithTheirCategories) {
  FakeRegistrar r;
  EXPECT_EQ(RegisterServer(r, OrvaneFactories()), kS_OK);
  EXPECT_EQ(r.log, kFullRegistration);
  EXPECT_EQ(r.descriptions, (std::vector<std::u16string>{
                                u"Controls that are safely scriptable",
                                u"Controls safely initializable from persistent data"}));
  EXPECT_EQ(std::u16string(r.control.progId), u"ORVANE.OrvaneCtrl.1");
  EXPECT_EQ(r.control.userTypeNameId, 1);
  EXPECT_EQ(r.control.toolboxBitmapId, 1);
  EXPECT_EQ(r.control.flags, 3u);
  // 655761 is kOrvaneMiscStatus in decimal: 0xA0000 is 655360 and 0x191 is 401.
  EXPECT_EQ(r.control.miscStatus, 655761u);
  EXPECT_TRUE(r.control.libid == kLibidOrvaneLib);
  EXPECT_EQ(r.control.versionMajor, 1);
  EXPECT_EQ(r.control.versionMinor, 0);
}

// The expected log has two "remove" lines for the control's memberships and none that undoes a
// "define".
TEST(Registration, UnregistersTypeLibraryThenBothClassesLeavingCategoriesDefined) {
  FakeRegistrar r;
  EXPECT_EQ(UnregisterServer(r, OrvaneFactories()), kS_OK);
  EXPECT_EQ(r.log, (Log{"untypelib lib 1.0 0", "remove control scripting",
                        "remove control initializing", "unclass control progid", "unclass page"}));
}

TEST(Registration, FailingTypeLibraryTouchesNeitherFactory) {
  for (bool registering : {true, false}) {
    SCOPED_TRACE(registering);
    FakeRegistrar r;
    r.failTypeLib = true;
    const HRESULT hr = registering ? RegisterServer(r, OrvaneFactories())
                                   : UnregisterServer(r, OrvaneFactories());
    EXPECT_EQ(hr, kSELFREG_E_TYPELIB);
    // The single line is the type library call itself; a factory that ran would have added more.
    EXPECT_EQ(r.log.size(), 1u);
  }
}

// The failing call is the last line in each expected log. With the control failing, registration
// ends at "class control" and the page is never reached; with the page failing, the log equals a
// full run and only the result differs.
TEST(Registration, FailingClassStopsThereAndKeepsWhatWasWritten) {
  struct Case {
    Guid failing;
    bool registering;
    Log log;
  };
  const Case cases[] = {
      {kClsidOrvane, true, Log(kFullRegistration.begin(), kFullRegistration.end() - 1)},
      {kClsidOrvanePropPage, true, kFullRegistration},
      {kClsidOrvane, false,
       {"untypelib lib 1.0 0", "remove control scripting", "remove control initializing",
        "unclass control progid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.failing) + (c.registering ? " register" : " unregister"));
    FakeRegistrar r;
    r.failClass = c.failing;
    const HRESULT hr = c.registering ? RegisterServer(r, OrvaneFactories())
                                     : UnregisterServer(r, OrvaneFactories());
    EXPECT_EQ(hr, kSELFREG_E_CLASS);
    // Nothing is rolled back: no unregistration follows a failed registration.
    EXPECT_EQ(r.log, c.log);
  }
}

// Covers both ways the categories can fail: no register can be created, which leaves no category
// lines in the log, or the register exists and refuses each call, which leaves the log of a full
// run.
TEST(Registration, CategoryFailuresDoNotFailRegistration) {
  FakeRegistrar missing;
  missing.haveCategoryManager = false;
  EXPECT_EQ(RegisterServer(missing, OrvaneFactories()), kS_OK);
  EXPECT_EQ(missing.log, (Log{"typelib lib", "class control", "pageclass page 2"}));
  EXPECT_EQ(UnregisterServer(missing, OrvaneFactories()), kS_OK);

  FakeRegistrar refusing;
  refusing.categoryResult = kE_FAIL;
  EXPECT_EQ(RegisterServer(refusing, OrvaneFactories()), kS_OK);
  EXPECT_EQ(refusing.log, kFullRegistration);
  EXPECT_EQ(UnregisterServer(refusing, OrvaneFactories()), kS_OK);
}

// UpdateRegistry drops these results, so they are checked here by calling the operations directly:
// first the creation error passed through, then the error of the call itself.
TEST(Registration, CategoryOperationsReturnTheManagersResult) {
  FakeRegistrar missing;
  missing.haveCategoryManager = false;
  EXPECT_EQ(DefineComponentCategory(missing, kCatidSafeForScripting, u"x"), Hr(0x80040154));
  EXPECT_EQ(AddClassToCategory(missing, kClsidOrvane, kCatidSafeForScripting), Hr(0x80040154));
  EXPECT_EQ(RemoveClassFromCategory(missing, kClsidOrvane, kCatidSafeForScripting), Hr(0x80040154));
  FakeRegistrar refusing;
  refusing.categoryResult = kE_FAIL;
  EXPECT_EQ(AddClassToCategory(refusing, kClsidOrvane, kCatidSafeForScripting), kE_FAIL);
}

// The lengths sit on both sides of the limit: 127 is stored whole, 128 loses its last character,
// and 0 gives an empty description rather than an error.
TEST(Registration, DescriptionsAreCutTo127Characters) {
  const struct {
    std::size_t length;
    std::size_t stored;
  } cases[] = {{0, 0}, {126, 126}, {127, 127}, {128, 127}, {300, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    FakeRegistrar r;
    std::u16string text;
    // The running alphabet makes neighbouring characters differ, so a shifted copy would fail as
    // well as one of the wrong length.
    for (std::size_t i = 0; i < c.length; ++i) text += char16_t(u'a' + i % 26);
    EXPECT_EQ(DefineComponentCategory(r, kCatidSafeForScripting, text), kS_OK);
    ASSERT_EQ(r.descriptions.size(), 1u);
    EXPECT_EQ(r.descriptions[0], text.substr(0, c.stored));
  }
}

}  // namespace
}  // namespace orvane
