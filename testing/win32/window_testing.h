#pragma once
// Helpers of the tests that drive a program's real windows under Wine as a
// user would: start the program, find its windows, read them, see what the
// screen shows of them and save that as a picture.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane::testing {

inline constexpr DWORD kWindowTimeoutMs = 20000;

// Polls `condition` until it holds or `timeoutMs` have passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWindowTimeoutMs);

std::wstring Text(HWND hwnd);
std::wstring ClassName(HWND hwnd);
std::vector<HWND> Descendants(HWND parent);
std::string Narrow(const std::wstring& text);  // UTF-8

// A program started for a test; ended when the object goes if it still runs.
class Process {
 public:
  Process(const std::wstring& program, const std::wstring& commandLine);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  bool Started() const { return m_started; }
  // Why the program did not start: the system's error code.
  DWORD StartError() const { return m_startError; }
  DWORD Id() const { return m_info.dwProcessId; }
  // The visible top-level window of this process with exactly this caption.
  HWND FindWindowByCaption(const std::wstring& caption) const;
  HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs = kWindowTimeoutMs) const;
  // The exit code, or STILL_ACTIVE when the process did not end in time.
  DWORD WaitForExit(DWORD timeoutMs = kWindowTimeoutMs) const;

 private:
  PROCESS_INFORMATION m_info = {};
  bool m_started = false;
  DWORD m_startError = 0;
};

// Input given with SendInput goes into Wine's queues and never reaches the X
// server. Whenever the pointer enters a window or a window gets the focus,
// the X server tells the window's owner which keys it has down, and Wine
// sets Shift, Ctrl and Alt to that: up. A modifier a test holds survives
// only once every such report already due has been handled.
// SettleInput waits for that: a round trip to the X server (which handles
// this process's requests in order, so every pointer move made so far has
// been made and its reports sent), then a message answered by each of
// `windows`' threads (a thread handles the X events it has before a message
// sent to it).
void SettleInput(std::initializer_list<HWND> windows);
// Presses the modifier `key` and waits until the system holds it down once
// `windows` have settled; presses it again when a report released it.
// False when it did not stay down.
bool HoldModifier(WORD key, std::initializer_list<HWND> windows);

// The visible top-level windows of a process.
std::vector<HWND> TopLevelWindows(const Process& process);

// What the screen shows of a window (or of its client area).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image Capture(HWND hwnd, bool clientArea = false);
// Paints arrive after the change that causes them: captures until two
// captures a little apart agree, or about five seconds have passed.
Image SettledCapture(HWND hwnd, bool clientArea = false);
// Writes a 24-bit BMP file; false when it cannot be written.
bool SaveBitmap(const Image& image, const std::wstring& path);

// A "--NAME=VALUE" option of a window test's command line and the string it sets.
struct TestOption {
  const char* prefix;  // "--NAME="
  std::wstring* value;
};

// Reads a window test's own options once the test framework has taken its
// flags: each of `options` must be given, and "--report=FILE" sends what the
// test prints to FILE, where its runner reads it. False, with `usage`
// printed, when an option is missing.
bool ReadTestOptions(int argc, char** argv, std::initializer_list<TestOption> options, const char* usage);

}  // namespace orvane::testing
