#pragma once
// An application without windows, for tests: message boxes and the request to
// end are recorded, and the test acts as the user through the controls.

#include <string>
#include <vector>

#include "patchwizard/ui/application.h"

namespace orvane::ui {

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  unsigned flags = 0;
};

class THeadlessApplication : public TApplication {
 public:
  using TApplication::TApplication;

  // Records the box and answers OK.
  int MessageBox(std::u16string_view text, std::u16string_view caption, unsigned flags) override;
  // Shows the form unless a show handler asked to end, then returns at once:
  // the test plays the message loop.
  void Run(TForm& mainForm) override;

  const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }

  // The user's actions. Each acts only on a control the user could reach
  // (showing and, for a button, enabled) and returns whether it did.
  static bool Type(TEdit& edit, std::u16string text);
  static bool Click(TButton& button);

 private:
  std::vector<MessageBoxRecord> m_messageBoxes;
};

}  // namespace orvane::ui
