/*
 * Runs a wizard window that looks for the same three files in a client directory and in a CD
 * directory, and enables its Next button by the outcome. RunKDPatch builds the form, whose
 * constructor ties the event names to the handlers. FormShow takes the paths from the command line
 * into the two edit fields; the path checks then fill the result labels and leave their verdicts
 * in ClientFilesOk and CDFilesOk. UpdateButtons derives the buttons from the active page and these
 * flags, so it has to run after either changes.
 */
#include "patchwizard/kdp_main.h"

#include <array>
#include <cstdint>
#include <utility>

#include "patchwizard/ui/rtl.h"

namespace orvane {

namespace {

constexpr std::u16string_view kUsage = u"Usage: kdpatch.exe kddfile [UOClientPath UOCDPath]";
constexpr std::u16string_view kErrorCaption = u"Error";
// Kept in lower case, because FormShow lowers the file's extension before it compares the two.
constexpr std::u16string_view kPatchExtension = u".kd2";

// The three files both checks look for, in the order their result lines show.
constexpr std::array<std::u16string_view, 3> kCheckedFiles = {u"\\StaIdx0.mul", u"\\Statics0.mul",
                                                              u"\\Map0.mul"};
// Index of Statics0.mul in kCheckedFiles; it has to follow when that list is reordered, or the
// edition is judged by another file's size.
constexpr std::size_t kStaticsFile = 1;

// The editions of the CD, told apart by the size of their Statics0.mul.
struct CDEdition {
  std::uint64_t staticsSize;
  std::u16string_view name;
};
// A size must match to the byte: 21'971'754 gives "The Second Age", while 21'971'755 matches no
// entry and stays kUnknownEdition.
constexpr CDEdition kCDEditions[] = {
    {21'971'754, u"The Second Age"},
    {19'171'873, u"Original (not T2A)"},
};
constexpr std::u16string_view kUnknownEdition = u"Unknown";

using Handler = void (TKDPMainForm::*)();
struct HandlerBinding {
  std::string_view name;
  Handler handler;
};
// The names are compared exactly, case included, so renaming a handler's event means changing its
// string here too.
constexpr HandlerBinding kHandlers[] = {
    {"FormShow", &TKDPMainForm::FormShow},
    {"UOClientPathEditChange", &TKDPMainForm::UOClientPathEditChange},
    {"UOCDPathEditChange", &TKDPMainForm::UOCDPathEditChange},
    {"UOClientTestButtonClick", &TKDPMainForm::UOClientTestButtonClick},
    {"UOCDRecheckButtonClick", &TKDPMainForm::UOCDRecheckButtonClick},
    {"NextButtonClick", &TKDPMainForm::NextButtonClick},
    {"FinishButtonClick", &TKDPMainForm::FinishButtonClick},
    {"PageControlChange", &TKDPMainForm::PageControlChange},
};

void ShowResult(ui::TLabel& label, std::u16string_view text, bool good) {
  label.SetCaption(std::u16string(text));
  label.SetColour(good ? ui::clGreen : ui::clRed);
}

}  // namespace

// The base form is built from the layout before the members are initialised, which is why
// Component can already be asked for the controls here. The references stay bound to those
// controls for the form's whole life.
TKDPMainForm::TKDPMainForm(ui::TApplication& application)
    : ui::TForm(KDPMainFormLayout()),
      PageControl(Component<ui::TPageControl>("PageControl")),
      CheckHDTabSheet(Component<ui::TTabSheet>("CheckHDTabSheet")),
      UOClientPathLabel(Component<ui::TLabel>("UOClientPathLabel")),
      UOClientPathEdit(Component<ui::TEdit>("UOClientPathEdit")),
      UOClientResultsGroupBox(Component<ui::TGroupBox>("UOClientResultsGroupBox")),
      UOClientStaIdxNameLabel(Component<ui::TLabel>("UOClientStaIdxNameLabel")),
      UOClientStaIdxResultLabel(Component<ui::TLabel>("UOClientStaIdxResultLabel")),
      UOClientStaticsNameLabel(Component<ui::TLabel>("UOClientStaticsNameLabel")),
      UOClientStaticsResultLabel(Component<ui::TLabel>("UOClientStaticsResultLabel")),
      UOClientMapNameLabel(Component<ui::TLabel>("UOClientMapNameLabel")),
      UOClientMapResultLabel(Component<ui::TLabel>("UOClientMapResultLabel")),
      UOClientTestButton(Component<ui::TButton>("UOClientTestButton")),
      CheckCDTabSheet(Component<ui::TTabSheet>("CheckCDTabSheet")),
      UOCDPathLabel(Component<ui::TLabel>("UOCDPathLabel")),
      UOCDPathEdit(Component<ui::TEdit>("UOCDPathEdit")),
      UOCDResultsGroupBox(Component<ui::TGroupBox>("UOCDResultsGroupBox")),
      UOCDStaIdxNameLabel(Component<ui::TLabel>("UOCDStaIdxNameLabel")),
      UOCDStaIdxResultLabel(Component<ui::TLabel>("UOCDStaIdxResultLabel")),
      UOCDStaticsNameLabel(Component<ui::TLabel>("UOCDStaticsNameLabel")),
      UOCDStaticsResultLabel(Component<ui::TLabel>("UOCDStaticsResultLabel")),
      UOCDMapNameLabel(Component<ui::TLabel>("UOCDMapNameLabel")),
      UOCDMapResultLabel(Component<ui::TLabel>("UOCDMapResultLabel")),
      UOCDTypeNameLabel(Component<ui::TLabel>("UOCDTypeNameLabel")),
      UOCDTypeResultLabel(Component<ui::TLabel>("UOCDTypeResultLabel")),
      UOCDRecheckButton(Component<ui::TButton>("UOCDRecheckButton")),
      ApplyTabSheet(Component<ui::TTabSheet>("ApplyTabSheet")),
      ActionLabel(Component<ui::TLabel>("ActionLabel")),
      NextButton(Component<ui::TButton>("NextButton")),
      FinishButton(Component<ui::TButton>("FinishButton")),
      _ProgressBar(Component<ui::TProgressBar>("_ProgressBar")),
      m_application(application) {
  BindEvents([this](std::string_view name) -> ui::TNotifyEvent {
    for (const HandlerBinding& binding : kHandlers) {
      // The member pointer is copied into the closure along with this, so the event may be called
      // only while the form exists.
      if (binding.name == name) return [this, handler = binding.handler] { (this->*handler)(); };
    }
    // A name that is not in the table gets an empty event.
    return {};
  });
}

void TKDPMainForm::FormShow() {
  const int count = m_application.ParamCount();
  // One argument is the patch file alone, three add both paths; a single path (two arguments) is
  // refused like none at all.
  if (count != 1 && count != 3) {
    m_application.MessageBox(kUsage, kErrorCaption, ui::kMbOk);
    m_application.Terminate();
    return;
  }
  PatchFileName = m_application.ParamStr(1);
  // Each assignment that changes a field runs that field's check.
  if (count == 1) {
    UOClientPathEdit.SetText(u"");
    UOCDPathEdit.SetText(u"");
  } else {
    UOClientPathEdit.SetText(m_application.ParamStr(2));
    UOCDPathEdit.SetText(m_application.ParamStr(3));
  }
  if (!ui::FileExists(PatchFileName)) {
    m_application.MessageBox(PatchFileName + u" does not exist!", kErrorCaption, ui::kMbOk);
    m_application.Terminate();
    return;
  }
  // Lowering the case lets "MAP.KD2" pass as well as "map.kd2".
  if (ui::LowerCase(ui::ExtractFileExt(PatchFileName)) != kPatchExtension) {
    m_application.MessageBox(PatchFileName + u" is not a .kd2 file!", kErrorCaption, ui::kMbOk);
    m_application.Terminate();
    return;
  }
  // The page is chosen first, since UpdateButtons reads the active page to pick the flag that
  // counts.
  PageControl.SetActivePage(CheckHDTabSheet);
  UpdateButtons();
}

void TKDPMainForm::UOClientPathEditChange() {
  const std::u16string path = NormalisePath(UOClientPathEdit.Text());
  // The labels stand in the order of kCheckedFiles, as one index serves both arrays.
  const std::array<ui::TLabel*, 3> results = {&UOClientStaIdxResultLabel,
                                              &UOClientStaticsResultLabel, &UOClientMapResultLabel};
  // Starts true and is cleared by the first file that fails; the loop still goes on, so that every
  // label shows a fresh result.
  ClientFilesOk = true;
  for (std::size_t i = 0; i < kCheckedFiles.size(); ++i) {
    // The listed names bring their own leading backslash and NormalisePath has removed a trailing
    // one: "C:\UO\" becomes "C:\UO" and then "C:\UO\StaIdx0.mul".
    const std::u16string fileName = path + std::u16string(kCheckedFiles[i]);
    if (!ui::FileExists(fileName)) {
      ClientFilesOk = false;
      ShowResult(*results[i], u"Not found!", false);
    } else if (!IsFileWritable(fileName)) {
      ClientFilesOk = false;
      ShowResult(*results[i], u"Found, but readonly!", false);
    } else {
      ShowResult(*results[i], u"Found and writeable!", true);
    }
  }
  UpdateButtons();
}

// Works like the client check, but the files need only exist; when all three do, the size of
// Statics0.mul also names the edition.
void TKDPMainForm::UOCDPathEditChange() {
  const std::u16string path = NormalisePath(UOCDPathEdit.Text());
  const std::array<ui::TLabel*, 3> results = {&UOCDStaIdxResultLabel, &UOCDStaticsResultLabel,
                                              &UOCDMapResultLabel};
  CDFilesOk = true;
  for (std::size_t i = 0; i < kCheckedFiles.size(); ++i) {
    if (ui::FileExists(path + std::u16string(kCheckedFiles[i]))) {
      ShowResult(*results[i], u"Found!", true);
    } else {
      CDFilesOk = false;
      ShowResult(*results[i], u"Not found!", false);
    }
  }
  if (CDFilesOk) {
    std::uint64_t staticsSize = 0;
    const base::Status statics =
        ui::ReadFileSize(path + std::u16string(kCheckedFiles[kStaticsFile]), &staticsSize);
    if (!statics) {
      // The file was there a moment ago; say what failed and leave the type
      // line and the buttons as they were.
      m_application.MessageBox(ui::FileErrorText(statics), m_application.Title(), ui::kMbOk | ui::kMbIconStop);
      return;
    }
    std::u16string_view edition = kUnknownEdition;
    // The listed sizes differ, so at most one entry matches and the loop needs no early exit.
    for (const CDEdition& known : kCDEditions) {
      if (known.staticsSize == staticsSize) edition = known.name;
    }
    UOCDTypeResultLabel.SetCaption(std::u16string(edition));
  } else {
    UOCDTypeResultLabel.SetCaption(u"Path not correct!");
  }
  UpdateButtons();
}

// Repeats the check on unchanged text, so that files altered on disk since the last check are
// seen.
void TKDPMainForm::UOClientTestButtonClick() {
  UOClientPathEditChange();
  UpdateButtons();
}

void TKDPMainForm::UOCDRecheckButtonClick() {
  UOCDPathEditChange();
  UpdateButtons();
}

void TKDPMainForm::NextButtonClick() {
  if (PageControl.ActivePage() == &CheckHDTabSheet) {
    // The second test must remain an else: on its own it would see the page just set here and skip
    // the CD check in the same click.
    PageControl.SetActivePage(CheckCDTabSheet);
  } else if (PageControl.ActivePage() == &CheckCDTabSheet) {
    PageControl.SetActivePage(ApplyTabSheet);
  }
  UpdateButtons();
}

void TKDPMainForm::FinishButtonClick() {}

void TKDPMainForm::PageControlChange() { UpdateButtons(); }

// Compares pages by address. With no active page the caption is emptied and, as on the last page,
// Next is disabled.
void TKDPMainForm::UpdateButtons() {
  const ui::TTabSheet* page = PageControl.ActivePage();
  ActionLabel.SetCaption(page != nullptr ? page->Caption() : std::u16string());
  if (page == &CheckHDTabSheet) {
    NextButton.SetEnabled(ClientFilesOk);
  } else if (page == &CheckCDTabSheet) {
    NextButton.SetEnabled(CDFilesOk);
  } else {
    NextButton.SetEnabled(false);
  }
  FinishButton.SetEnabled(false);
}

bool TKDPMainForm::IsFileWritable(std::u16string_view fileName) {
  const std::uint32_t attributes = ui::FileGetAttr(fileName);
  // The invalid value is ruled out first, because its bits describe no file.
  return attributes != ui::faInvalid && (attributes & ui::faReadOnly) == 0;
}

std::u16string TKDPMainForm::NormalisePath(std::u16string_view path) {
  std::u16string text(path);
  while (!text.empty() && text.back() == u'\\') {
    text.back() = u' ';
    text = ui::Trim(text);
  }
  return ui::Trim(text);
}

void RunKDPatch(ui::TApplication& Application) {
  Application.Initialize();
  // Set before the form runs, since the CD check uses the title as the caption of its error box.
  Application.SetTitle(u"Kelderan Patch");
  TKDPMainForm KDPMainForm(Application);
  Application.Run(KDPMainForm);
}

}  // namespace orvane
