/*
 * Plays an application without windows: a run passes through the form's show step and returns, and
 * user actions reach a control only while it is showing and enabled.
 */
#include "patchwizard/ui/headless/headless_application.h"

namespace orvane::ui {

int THeadlessApplication::MessageBox(std::u16string_view text, std::u16string_view caption,
                                     unsigned flags) {
  m_messageBoxes.push_back({std::u16string(text), std::u16string(caption), flags});
  return kIdOk;
}

void THeadlessApplication::Run(TForm& mainForm) {
  if (Terminated()) return;
  mainForm.DoShow();
  // The show handler may have ended the application, so the flag is read again.
  if (!Terminated()) mainForm.SetShowing(true);
}

bool THeadlessApplication::Type(TEdit& edit, std::u16string text) {
  if (!edit.Showing() || !edit.Enabled()) return false;
  edit.SetText(std::move(text));
  return true;
}

bool THeadlessApplication::Click(TButton& button) {
  if (!button.Showing() || !button.Enabled()) return false;
  button.Click();
  return true;
}

}  // namespace orvane::ui
