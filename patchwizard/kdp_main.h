#pragma once
// The wizard's one window: three pages that check the client directory, check
// the CD directory and (an empty page) apply the patch.

#include <string>
#include <string_view>

#include "patchwizard/ui/application.h"
#include "patchwizard/ui/controls.h"

namespace orvane {

// The layout of the form and its controls.
const ui::FormLayout& KDPMainFormLayout();

class TKDPMainForm : public ui::TForm {
 public:
  explicit TKDPMainForm(ui::TApplication& application);

  // The first command-line argument; only tested for existence and extension.
  std::u16string PatchFileName;
  // All three client files found and writable at the last client check.
  bool ClientFilesOk = false;
  // All three CD files found at the last CD check.
  bool CDFilesOk = false;

  ui::TPageControl& PageControl;
  ui::TTabSheet& CheckHDTabSheet;
  ui::TLabel& UOClientPathLabel;
  ui::TEdit& UOClientPathEdit;
  ui::TGroupBox& UOClientResultsGroupBox;
  ui::TLabel& UOClientStaIdxNameLabel;
  ui::TLabel& UOClientStaIdxResultLabel;
  ui::TLabel& UOClientStaticsNameLabel;
  ui::TLabel& UOClientStaticsResultLabel;
  ui::TLabel& UOClientMapNameLabel;
  ui::TLabel& UOClientMapResultLabel;
  ui::TButton& UOClientTestButton;
  ui::TTabSheet& CheckCDTabSheet;
  ui::TLabel& UOCDPathLabel;
  ui::TEdit& UOCDPathEdit;
  ui::TGroupBox& UOCDResultsGroupBox;
  ui::TLabel& UOCDStaIdxNameLabel;
  ui::TLabel& UOCDStaIdxResultLabel;
  ui::TLabel& UOCDStaticsNameLabel;
  ui::TLabel& UOCDStaticsResultLabel;
  ui::TLabel& UOCDMapNameLabel;
  ui::TLabel& UOCDMapResultLabel;
  ui::TLabel& UOCDTypeNameLabel;
  ui::TLabel& UOCDTypeResultLabel;
  ui::TButton& UOCDRecheckButton;
  ui::TTabSheet& ApplyTabSheet;
  ui::TLabel& ActionLabel;
  ui::TButton& NextButton;
  ui::TButton& FinishButton;
  ui::TProgressBar& _ProgressBar;

  void FormShow();
  void UOClientPathEditChange();
  void UOCDPathEditChange();
  void UOClientTestButtonClick();
  void UOCDRecheckButtonClick();
  void NextButtonClick();
  void FinishButtonClick();
  void PageControlChange();
  void UpdateButtons();

  // Whether the file's attributes can be read and its read-only bit is clear.
  static bool IsFileWritable(std::u16string_view fileName);
  // Removes trailing backslashes and the blanks between them, then blanks at
  // both ends; a blank after the last backslash keeps that backslash.
  static std::u16string NormalisePath(std::u16string_view path);

 private:
  ui::TApplication& m_application;
};

// Program start: sets the title and runs the form until the program ends.
void RunKDPatch(ui::TApplication& Application);

}  // namespace orvane
