#pragma once
// The application object: title, message boxes, the request to end, and the
// loop that runs the main form. Back ends: headless/ for tests, win32/.

#include <string>
#include <string_view>
#include <vector>

#include "patchwizard/ui/controls.h"

namespace orvane::ui {

// Message box flags and results, with the values of the Windows API.
inline constexpr unsigned kMbOk = 0x0000;
inline constexpr unsigned kMbIconStop = 0x0010;
inline constexpr int kIdOk = 1;

class TApplication {
 public:
  // arguments[0] names the program; the rest are its arguments.
  explicit TApplication(std::vector<std::u16string> arguments)
      : m_arguments(std::move(arguments)) {}
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  virtual ~TApplication() = default;

  virtual void Initialize() {}

  // The program's name as the system shows it (the taskbar text).
  const std::u16string& Title() const { return m_title; }
  virtual void SetTitle(std::u16string title) { m_title = std::move(title); }

  // The number of arguments after the program's name.
  int ParamCount() const {
    return m_arguments.empty() ? 0 : static_cast<int>(m_arguments.size()) - 1;
  }
  // Argument `index` (0: the program); empty when there is none.
  std::u16string ParamStr(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_arguments.size()) return {};
    return m_arguments[static_cast<std::size_t>(index)];
  }

  // Shows a modal message box and returns the button chosen.
  virtual int MessageBox(std::u16string_view text, std::u16string_view caption,
                         unsigned flags) = 0;

  // Asks the program to end: Run returns instead of showing or running the form.
  virtual void Terminate() { m_terminated = true; }
  bool Terminated() const { return m_terminated; }

  // Shows the main form (its show handler runs first) and runs the message loop
  // until the program is told to end or the form is closed. A show handler
  // that asks to end keeps the form from ever becoming visible.
  virtual void Run(TForm& mainForm) = 0;

 private:
  std::vector<std::u16string> m_arguments;
  std::u16string m_title;
  bool m_terminated = false;
};

}  // namespace orvane::ui
