/*
 * Runs the wizard's form against real files in a temporary directory, with a headless application
 * in place of the screen. Most tests first make a patch file, a client directory and a CD
 * directory, then build a Wizard with their paths as arguments. Its constructor already runs the
 * form, so the start-up checks are over when the test gets hold of it, and files have to be in
 * place before that. The tests then read captions, colours, flags and button states, and act
 * through clicks, typing and page changes.
 */
#include "patchwizard/kdp_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "patchwizard/ui/headless/headless_application.h"

namespace orvane {
namespace {

using testing::TempDir;
using ui::THeadlessApplication;

// The check compares the size of Statics0.mul in bytes with exact values, so a file of the right
// length stands for an edition whatever it contains.
constexpr std::uintmax_t kT2AStaticsSize = 21'971'754;
constexpr std::uintmax_t kOriginalStaticsSize = 19'171'873;

// Cuts each UTF-16 unit down to one char so that a failed comparison prints readable text. This
// suits ASCII only: U+0141 would come out as 0x41, the same as the letter A.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The program as a user starts it, with the headless back end in place of the screen.
struct Wizard {
  // The title is set and the form built before Run, because Run calls the show handler, which does
  // the start-up checks. After Run returns the form still exists, so its state can be examined.
  explicit Wizard(std::vector<std::u16string> arguments)
      : application(WithProgram(std::move(arguments))) {
    application.SetTitle(u"Kelderan Patch");
    form = std::make_unique<TKDPMainForm>(application);
    application.Run(*form);
  }

  // Puts the program's name at index 0, where the application expects it, so that a test lists
  // only real arguments: three paths become four entries and ParamCount gives 3. It is static
  // because it runs in the initialiser list, before any member exists.
  static std::vector<std::u16string> WithProgram(std::vector<std::u16string> arguments) {
    arguments.insert(arguments.begin(), u"kdpatch.exe");
    return arguments;
  }

  // Declared before the form, which is constructed with a reference to it; members are destroyed
  // in reverse order, so the form goes first.
  THeadlessApplication application;
  std::unique_ptr<TKDPMainForm> form;
};

// What a result label is expected to show; caption and colour are checked together because the
// colour carries the verdict as well.
struct Line {
  std::u16string text;
  ui::TColour colour;
};

// The trace adds the label's name to a failure, since the reported line lies in this helper and is
// the same for each label. The expectations do not stop the test, so one run shows every wrong
// label.
void ExpectLine(const ui::TLabel& label, const Line& expected) {
  SCOPED_TRACE(label.Name());
  EXPECT_EQ(Narrow(label.Caption()), Narrow(expected.text));
  EXPECT_EQ(label.Colour(), expected.colour);
}

// The client check also asks whether a file can be written, and a read-only file counts as a
// failure there. The CD check asks only for presence, hence its separate text for success.
const Line kWritable{u"Found and writeable!", ui::clGreen};
const Line kReadOnly{u"Found, but readonly!", ui::clRed};
const Line kNotFound{u"Not found!", ui::clRed};
const Line kFound{u"Found!", ui::clGreen};

// The framework creates a new fixture for each test, so every test starts with its own directory
// and may use the same names again.
class KDPMainTest : public ::testing::Test {
 protected:
  // A directory with the three checked files; Statics0.mul has `staticsSize` bytes.
  std::u16string MakeFileSet(const std::string& name, std::uintmax_t staticsSize = 16) {
    // The spelling counts on a case-sensitive file system: the form's label says Staidx0.mul,
    // which would be a different file there.
    dir.MakeFile(name + "/StaIdx0.mul", 12);
    // The default of 16 bytes fits neither edition, which is enough where a test needs the files
    // only to be present.
    dir.MakeFile(name + "/Statics0.mul", staticsSize);
    dir.MakeFile(name + "/Map0.mul", 196);
    return dir.Text(name);
  }
  std::u16string MakePatch(const std::string& name = "patch.kd2") {
    dir.MakeFile(name, 10);
    return dir.Text(name);
  }

  // Outlives the local variables of the test body, so a Wizard is gone before its files are
  // removed.
  TempDir dir;
};

// Goes through the program's own entry function instead of Wizard, because Wizard sets the title
// itself and would hide a missing one.
TEST_F(KDPMainTest, ProgramStartSetsTheTitleAndShowsTheForm) {
  THeadlessApplication application({u"kdpatch.exe"});
  RunKDPatch(application);
  EXPECT_EQ(application.Title(), u"Kelderan Patch");
  // Without arguments the form only tells how to start the program.
  ASSERT_EQ(application.MessageBoxes().size(), 1u);
  EXPECT_TRUE(application.Terminated());
}

// The form is built but not run, so the show handler has not yet replaced the designed texts or
// left the designed page.
TEST_F(KDPMainTest, FormHasItsDesignedWindow) {
  THeadlessApplication application({u"kdpatch.exe"});
  TKDPMainForm form(application);
  EXPECT_EQ(form.Name(), "KDPMainForm");
  EXPECT_EQ(form.Caption(), u"Kelderan Patch 1");
  EXPECT_EQ(form.FormLayoutData().clientWidth, 461);
  EXPECT_EQ(form.FormLayoutData().clientHeight, 249);
  EXPECT_EQ(form.PageControl.ActivePage(), &form.ApplyTabSheet);
  EXPECT_EQ(form.UOClientPathEdit.Text(), u"UOClientPathEdit");
  EXPECT_EQ(form.UOCDPathEdit.Text(), u"UOCDPathEdit");
  EXPECT_EQ(form.ActionLabel.Caption(), u"ActionLabel");
  EXPECT_FALSE(form.ClientFilesOk);
  EXPECT_FALSE(form.CDFilesOk);
  EXPECT_TRUE(form.PatchFileName.empty());
}

// One or three arguments are accepted; none, two and four give the usage text. Each case needs a
// new Wizard, since a request to end cannot be taken back.
TEST_F(KDPMainTest, FailedStartUpChecksShowOneBoxAndEnd) {
  const std::u16string patch = MakePatch();
  const std::u16string client = MakeFileSet("client");
  // Neither exists nor has the right extension; the expected text shows that existence is tested
  // first.
  const std::u16string missing = dir.Text("x.txt");
  // The name carries the right extension, so only the test for a directory can turn it down.
  const std::u16string folder = dir.MakeDirectory("dir.kd2").make_preferred().u16string();
  dir.MakeFile("notes.txt");
  dir.MakeFile("patch");
  const std::u16string usage = u"Usage: kdpatch.exe kddfile [UOClientPath UOCDPath]";
  const struct {
    const char* what;
    std::vector<std::u16string> arguments;
    std::u16string text;
  } cases[] = {
      {"no arguments", {}, usage},
      {"two arguments", {patch, client}, usage},
      {"four arguments", {patch, client, client, client}, usage},
      {"missing file", {missing}, missing + u" does not exist!"},
      {"missing file with paths", {missing, client, client}, missing + u" does not exist!"},
      {"directory", {folder}, folder + u" does not exist!"},
      {"other extension", {dir.Text("notes.txt")}, dir.Text("notes.txt") + u" is not a .kd2 file!"},
      {"no extension", {dir.Text("patch")}, dir.Text("patch") + u" is not a .kd2 file!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Wizard wizard(c.arguments);
    ASSERT_EQ(wizard.application.MessageBoxes().size(), 1u);
    const ui::MessageBoxRecord& box = wizard.application.MessageBoxes()[0];
    EXPECT_EQ(Narrow(box.text), Narrow(c.text));
    // These boxes carry their own caption, not the title of the application.
    EXPECT_EQ(box.caption, u"Error");
    EXPECT_EQ(box.flags, ui::kMbOk);
    EXPECT_TRUE(wizard.application.Terminated());
    // The request to end comes from the show handler, so the form never becomes visible.
    EXPECT_FALSE(wizard.form->FormShowing());
  }
}

TEST_F(KDPMainTest, CapitalExtensionIsAcceptedAndEmptyPathsAreChecked) {
  Wizard wizard({MakePatch("PATCH.KD2")});
  TKDPMainForm& form = *wizard.form;
  EXPECT_TRUE(wizard.application.MessageBoxes().empty());
  EXPECT_FALSE(wizard.application.Terminated());
  EXPECT_TRUE(form.FormShowing());
  EXPECT_EQ(form.PatchFileName, dir.Text("PATCH.KD2"));
  // With one argument both paths are empty. That differs from the designed text of the fields, so
  // the change handlers run and the checks below take place.
  EXPECT_EQ(form.UOClientPathEdit.Text(), u"");
  EXPECT_EQ(form.UOCDPathEdit.Text(), u"");
  EXPECT_EQ(form.PageControl.ActivePage(), &form.CheckHDTabSheet);
  EXPECT_EQ(form.ActionLabel.Caption(), u"Check current files");
  // The empty path names the root, which holds no client files.
  for (const ui::TLabel* label : {&form.UOClientStaIdxResultLabel, &form.UOClientStaticsResultLabel,
                                  &form.UOClientMapResultLabel, &form.UOCDStaIdxResultLabel,
                                  &form.UOCDStaticsResultLabel, &form.UOCDMapResultLabel}) {
    ExpectLine(*label, kNotFound);
  }
  EXPECT_EQ(form.UOCDTypeResultLabel.Caption(), u"Path not correct!");
  EXPECT_FALSE(form.NextButton.Enabled());
  EXPECT_FALSE(form.FinishButton.Enabled());
}

// In each case the entries of present, readOnly and lines follow the order of the names array. An
// empty pair of braces sets all three flags to false. One missing or read-only file is enough to
// keep Next disabled.
TEST_F(KDPMainTest, ClientCheckShowsEachFileOnRealFiles) {
  const struct {
    const char* what;
    bool present[3];
    bool readOnly[3];
    Line lines[3];
    bool ok;
  } cases[] = {
      {"all writable", {true, true, true}, {}, {kWritable, kWritable, kWritable}, true},
      {"read-only map", {true, true, true}, {false, false, true}, {kWritable, kWritable, kReadOnly},
       false},
      {"missing statics", {true, false, true}, {}, {kWritable, kNotFound, kWritable}, false},
      {"read-only index, no map", {true, true, false}, {true, false, false},
       {kReadOnly, kWritable, kNotFound}, false},
      {"empty directory", {}, {}, {kNotFound, kNotFound, kNotFound}, false},
  };
  const char* const names[] = {"StaIdx0.mul", "Statics0.mul", "Map0.mul"};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case keeps files of an earlier one from being found; the first case
    // alone leaves all three behind.
    const std::string client = "client" + std::to_string(index++);
    // Made even when no file follows, so that the last case tests an empty directory and not a
    // missing one.
    dir.MakeDirectory(client);
    for (int i = 0; i < 3; ++i) {
      if (!c.present[i]) continue;
      const auto file = dir.MakeFile(client + "/" + names[i], 8);
      TempDir::SetReadOnly(file, c.readOnly[i]);
    }
    Wizard wizard({MakePatch(), dir.Text(client), MakeFileSet("cd")});
    TKDPMainForm& form = *wizard.form;
    ExpectLine(form.UOClientStaIdxResultLabel, c.lines[0]);
    ExpectLine(form.UOClientStaticsResultLabel, c.lines[1]);
    ExpectLine(form.UOClientMapResultLabel, c.lines[2]);
    EXPECT_EQ(form.ClientFilesOk, c.ok);
    EXPECT_EQ(form.NextButton.Enabled(), c.ok);
  }
}

// The comparison is exact: 19,171,873 bytes name the original edition, and 19,171,874 are already
// unknown.
TEST_F(KDPMainTest, CDCheckTellsTheEditionByTheSizeOfStatics) {
  const struct {
    const char* what;
    std::uintmax_t staticsSize;
    std::u16string type;
  } cases[] = {
      {"second age", kT2AStaticsSize, u"The Second Age"},
      {"original", kOriginalStaticsSize, u"Original (not T2A)"},
      {"one byte more", kOriginalStaticsSize + 1, u"Unknown"},
      {"empty", 0, u"Unknown"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string cd = MakeFileSet("cd" + std::to_string(index++), c.staticsSize);
    Wizard wizard({MakePatch(), MakeFileSet("client"), cd});
    TKDPMainForm& form = *wizard.form;
    ExpectLine(form.UOCDStaIdxResultLabel, kFound);
    ExpectLine(form.UOCDStaticsResultLabel, kFound);
    ExpectLine(form.UOCDMapResultLabel, kFound);
    // The edition is shown in the form's own colour, as it is information and not a verdict.
    ExpectLine(form.UOCDTypeResultLabel, {c.type, ui::clBtnFace});
    // Holds for unknown sizes too: the flag depends on the three files being found, not on the
    // edition.
    EXPECT_TRUE(form.CDFilesOk);
    EXPECT_TRUE(wizard.application.MessageBoxes().empty());
  }
}

// Statics0.mul has the size of a known edition here, yet none is named, because the size is used
// only when all three files are found.
TEST_F(KDPMainTest, CDCheckWithAMissingFileNamesNoEdition) {
  const std::u16string cd = MakeFileSet("cd", kOriginalStaticsSize);
  std::filesystem::remove(dir.path() / "cd" / "Map0.mul");
  Wizard wizard({MakePatch(), MakeFileSet("client"), cd});
  TKDPMainForm& form = *wizard.form;
  ExpectLine(form.UOCDStaIdxResultLabel, kFound);
  ExpectLine(form.UOCDStaticsResultLabel, kFound);
  ExpectLine(form.UOCDMapResultLabel, kNotFound);
  ExpectLine(form.UOCDTypeResultLabel, {u"Path not correct!", ui::clBtnFace});
  EXPECT_FALSE(form.CDFilesOk);
  // The client files are in order, so Next works on the first page; the failed CD check blocks it
  // only on the second.
  ASSERT_TRUE(THeadlessApplication::Click(form.NextButton));
  EXPECT_EQ(form.PageControl.ActivePage(), &form.CheckCDTabSheet);
  EXPECT_FALSE(form.NextButton.Enabled());
}

// Backslashes go only while the text ends in one, and blanks uncovered on the way go with them: of
// two backslashes separated by blanks nothing is left. When a blank comes last, only blanks are
// cut, so the backslash before it stays.
TEST_F(KDPMainTest, NormalisationDropsTrailingBackslashes) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"", u""},
      {u"C:\\UO", u"C:\\UO"},
      {u"C:\\UO\\", u"C:\\UO"},
      {u"C:\\UO\\\\\\", u"C:\\UO"},
      {u"  C:\\UO \\ \\", u"C:\\UO"},
      {u"C:\\UO\\ ", u"C:\\UO\\"},
      {u"\\\\\\", u""},
      {u" \t", u""},
      {u"C:\\", u"C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.in));
    EXPECT_EQ(Narrow(TKDPMainForm::NormalisePath(c.in)), Narrow(c.out));
  }
}

TEST_F(KDPMainTest, ChecksIgnoreTrailingBackslashesAndLeaveTheFieldAsTyped) {
  const std::u16string client = MakeFileSet("client") + u"\\\\\\";
  const std::u16string cd = MakeFileSet("cd", kT2AStaticsSize) + u"\\ ";
  Wizard wizard({MakePatch(), client, cd});
  TKDPMainForm& form = *wizard.form;
  // Only the path used for the check is normalised. Writing the result back would change the text
  // under the user's cursor.
  EXPECT_EQ(form.UOClientPathEdit.Text(), client);
  EXPECT_EQ(form.UOCDPathEdit.Text(), cd);
  ExpectLine(form.UOClientMapResultLabel, kWritable);
  EXPECT_TRUE(form.ClientFilesOk);
  // The blank keeps one backslash; the doubled separator still names the file.
  ExpectLine(form.UOCDMapResultLabel, kFound);
  EXPECT_EQ(form.UOCDTypeResultLabel.Caption(), u"The Second Age");
}

TEST_F(KDPMainTest, TypingRerunsTheCheckAfterEveryKeystroke) {
  const std::u16string client = MakeFileSet("client");
  Wizard wizard({MakePatch(), u"", MakeFileSet("cd")});
  TKDPMainForm& form = *wizard.form;
  std::u16string typed;
  // The two extra characters take the path past the complete one: a single trailing backslash
  // still passes, and the x makes the check fail again. For a path of n characters, only steps n
  // and n + 1 succeed.
  for (char16_t c : client + u"\\x") {
    typed.push_back(c);
    ASSERT_TRUE(THeadlessApplication::Type(form.UOClientPathEdit, typed));
    const bool complete = typed == client || typed == client + u"\\";
    SCOPED_TRACE(Narrow(typed));
    ExpectLine(form.UOClientStaIdxResultLabel, complete ? kWritable : kNotFound);
    EXPECT_EQ(form.NextButton.Enabled(), complete);
  }
}

TEST_F(KDPMainTest, ButtonsFollowThePages) {
  Wizard wizard({MakePatch(), MakeFileSet("client"), MakeFileSet("cd", kOriginalStaticsSize)});
  TKDPMainForm& form = *wizard.form;
  const struct {
    const ui::TTabSheet* page;
    std::u16string action;
    bool next;
  } pages[] = {
      {&form.CheckHDTabSheet, u"Check current files", true},
      {&form.CheckCDTabSheet, u"Check for correct CD", true},
      {&form.ApplyTabSheet, u"Apply the patch", false},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(Narrow(page.action));
    EXPECT_EQ(form.PageControl.ActivePage(), page.page);
    EXPECT_EQ(form.ActionLabel.Caption(), page.action);
    EXPECT_EQ(form.NextButton.Enabled(), page.next);
    EXPECT_FALSE(form.FinishButton.Enabled());
    // The click is also the step to the page that the next round expects; on the last page it must
    // be refused.
    EXPECT_EQ(THeadlessApplication::Click(form.NextButton), page.next);
  }
  // Neither a click of Next nor a recheck leaves the last page or enables a button.
  form.NextButtonClick();
  // Calling the handlers directly gets past the disabled state of the buttons, so this tests the
  // handlers' own conditions.
  form.FinishButtonClick();
  form.UOCDRecheckButtonClick();
  form.UOClientTestButtonClick();
  EXPECT_EQ(form.PageControl.ActivePage(), &form.ApplyTabSheet);
  EXPECT_TRUE(form.ClientFilesOk && form.CDFilesOk);
  EXPECT_FALSE(form.NextButton.Enabled());
  EXPECT_FALSE(form.FinishButton.Enabled());
}

TEST_F(KDPMainTest, PagesShowTheLastCheckUntilTestAgain) {
  const std::u16string cd = MakeFileSet("cd", kOriginalStaticsSize);
  Wizard wizard({MakePatch(), MakeFileSet("client"), cd});
  TKDPMainForm& form = *wizard.form;
  // Removed after the start-up checks have run, so the labels are now out of date on purpose.
  std::filesystem::remove(dir.path() / "cd" / "StaIdx0.mul");
  ASSERT_TRUE(THeadlessApplication::Click(form.NextButton));
  ExpectLine(form.UOCDStaIdxResultLabel, kFound);
  EXPECT_TRUE(form.NextButton.Enabled());
  ASSERT_TRUE(THeadlessApplication::Click(form.UOCDRecheckButton));
  ExpectLine(form.UOCDStaIdxResultLabel, kNotFound);
  EXPECT_EQ(form.UOCDTypeResultLabel.Caption(), u"Path not correct!");
  EXPECT_FALSE(form.NextButton.Enabled());
  EXPECT_FALSE(THeadlessApplication::Click(form.UOClientTestButton));  // not on this page
}

TEST_F(KDPMainTest, UnchangedClientFieldRunsNoCheckUntilTestAgain) {
  // The second argument is the field's initial text, taken here as a
  // directory relative to the current one.
  struct CurrentDirectory {
    explicit CurrentDirectory(const std::filesystem::path& path) {
      std::filesystem::current_path(path);
    }
    ~CurrentDirectory() { std::filesystem::current_path(previous); }
    // Initialised before the constructor's body changes the directory, so it holds the old one.
    // Going back in the destructor happens before the fixture removes its directory, which on
    // Windows could not be deleted while current.
    std::filesystem::path previous = std::filesystem::current_path();
  } current(dir.path());
  MakeFileSet("UOClientPathEdit");
  {
    Wizard wizard({MakePatch(), u"UOClientPathEdit", MakeFileSet("cd")});
    TKDPMainForm& form = *wizard.form;
    // The argument equals the text already in the field, so no change handler ran and the label
    // keeps its designed caption and colour.
    ExpectLine(form.UOClientStaIdxResultLabel, {u"UOClientStaIdxResultLabel", ui::clBtnFace});
    ExpectLine(form.UOClientMapResultLabel, {u"UOClientMapResultLabel", ui::clBtnFace});
    EXPECT_FALSE(form.ClientFilesOk);
    EXPECT_FALSE(form.NextButton.Enabled());
    EXPECT_TRUE(form.CDFilesOk);
    ASSERT_TRUE(THeadlessApplication::Click(form.UOClientTestButton));
    ExpectLine(form.UOClientMapResultLabel, kWritable);
    EXPECT_TRUE(form.NextButton.Enabled());
  }
}

TEST_F(KDPMainTest, UserSwitchingPagesUpdatesTheButtons) {
  Wizard wizard({MakePatch(), MakeFileSet("client"), dir.Text("nowhere")});
  TKDPMainForm& form = *wizard.form;
  EXPECT_TRUE(form.NextButton.Enabled());
  // Index 1 is the CD page. Unlike SetActivePage, this call runs the page control's change
  // handler, which is what updates the label and the buttons.
  form.PageControl.SelectPageByUser(1);
  EXPECT_EQ(form.ActionLabel.Caption(), u"Check for correct CD");
  EXPECT_FALSE(form.NextButton.Enabled());
}

}  // namespace
}  // namespace orvane
