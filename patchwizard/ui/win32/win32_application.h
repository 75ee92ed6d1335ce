#pragma once
// The application object on real Win32 windows: every form is built from its
// layout, the message loop handles keyboard navigation like a dialog's.

#include <memory>

#include "patchwizard/ui/application.h"

namespace orvane::ui {

class TWin32Application : public TApplication {
 public:
  // Takes the arguments from the process's command line.
  TWin32Application();
  ~TWin32Application() override;

  // Registers the window classes and creates the hidden application window,
  // which carries the title and the taskbar button.
  void Initialize() override;
  void SetTitle(std::u16string title) override;
  int MessageBox(std::u16string_view text, std::u16string_view caption, unsigned flags) override;
  void Terminate() override;
  void Run(TForm& mainForm) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace orvane::ui
