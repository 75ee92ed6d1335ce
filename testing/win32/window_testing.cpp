/*
 * Starts a program, finds its windows by process id and caption, and waits for them by polling
 * with a deadline. Window text is fetched by messages with a time limit, so a hung program delays
 * a test but does not block it. Captures copy screen pixels into images that are compared until
 * they settle or saved as bitmaps. Holding a modifier relies on settling pending input before and
 * after each press.
 */
#include "testing/win32/window_testing.h"

#include <cstdio>

#include "base/win32/wide_string.h"

namespace orvane::testing {
namespace {

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
  return TRUE;
}

struct Search {
  DWORD processId;
  const std::wstring* caption;
  HWND found;
};

BOOL CALLBACK VisitTopLevel(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  // The process test comes first, so Text sends no message to other programs' windows, which might
  // be slow to answer.
  if (processId == search->processId && IsWindowVisible(hwnd) && Text(hwnd) == *search->caption) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The condition is tested at least once, even with a limit of 0; its own running time counts
// towards the limit but is not cut short.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

std::wstring Text(HWND hwnd) {
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  // A message reads controls of another process too, which GetWindowText does not; text past 1023
  // characters is cut.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return std::wstring(buffer, copied);
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256] = {};
  const int length = GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::string Narrow(const std::wstring& text) { return base::win32::Utf8FromWide(text); }

Process::Process(const std::wstring& program, const std::wstring& commandLine) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = commandLine;
  m_started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &m_info) != 0;
  if (!m_started) m_startError = GetLastError();
}

Process::~Process() {
  if (!m_started) return;
  if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_info.hProcess, 99);
    // Termination is only requested above; the wait gives the process time to really end before
    // its handles close.
    WaitForSingleObject(m_info.hProcess, 5000);
  }
  CloseHandle(m_info.hThread);
  CloseHandle(m_info.hProcess);
}

HWND Process::FindWindowByCaption(const std::wstring& caption) const {
  Search search = {m_info.dwProcessId, &caption, nullptr};
  EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Process::WaitForWindow(const std::wstring& caption, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindWindowByCaption(caption)) != nullptr; }, timeoutMs);
  return found;
}

DWORD Process::WaitForExit(DWORD timeoutMs) const {
  WaitForSingleObject(m_info.hProcess, timeoutMs);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(m_info.hProcess, &code);
  return code;
}

void SettleInput(std::initializer_list<HWND> windows) {
  // Twice: what a window did on the messages it had waiting (taking the
  // focus above all) is reported back by the X server too.
  for (int pass = 0; pass < 2; ++pass) {
    HDC screen = GetDC(nullptr);
    // Reading a pixel needs the X server's reply, which makes this the round trip.
    GetPixel(screen, 0, 0);
    ReleaseDC(nullptr, screen);
    for (HWND window : windows) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    }
  }
}

// Leaves the key down: no key-up is sent here, so that falls to the caller. A key already down
// once the windows have settled is not pressed again.
bool HoldModifier(WORD key, std::initializer_list<HWND> windows) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  SettleInput(windows);
  int presses = 0;
  const bool held = WaitUntil([&] {
    if (GetAsyncKeyState(key) >= 0) {
      SendInput(1, &input, sizeof(input));
      ++presses;
    }
    // Settling before the second look lets a late report release the key now, and the next poll
    // presses it again.
    SettleInput(windows);
    return GetAsyncKeyState(key) < 0;
  });
  if (presses > 1) std::printf("Key %u was released by the system %d times before it stayed down\n", key, presses - 1);
  return held;
}

std::vector<HWND> TopLevelWindows(const Process& process) {
  std::vector<HWND> all, visible;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND hwnd : all) {
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId == process.Id() && IsWindowVisible(hwnd)) visible.push_back(hwnd);
  }
  return visible;
}

Image Capture(HWND hwnd, bool clientArea) {
  RECT rect{};
  if (clientArea) {
    GetClientRect(hwnd, &rect);
    // Maps both corners: a 640x480 client area at screen position 100,50 becomes 100,50,740,530.
    MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
  } else {
    GetWindowRect(hwnd, &rect);
  }
  Image image;
  image.width = rect.right - rect.left;
  image.height = rect.bottom - rect.top;
  if (image.width <= 0 || image.height <= 0) return Image{};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = image.width;
  // A negative height orders the rows from the top down, as Image::At expects.
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // The source is the screen, so windows covering this one appear in the picture.
  BitBlt(memory, 0, 0, image.width, image.height, screen, rect.left, rect.top, SRCCOPY);
  // GDI may still hold the copy in its batch; it must be done before the bits are read directly.
  GdiFlush();
  const auto* bgra = static_cast<const std::uint8_t*>(bits);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Bytes lie as blue, green, red, unused: 10 20 30 00 in hex becomes the COLORREF 0x00102030.
    image.pixels[i] = RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]);
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

Image SettledCapture(HWND hwnd, bool clientArea) {
  Image image = Capture(hwnd, clientArea);
  for (int round = 0; round < 50; ++round) {
    Sleep(100);
    Image next = Capture(hwnd, clientArea);
    // Equal widths and equal pixel counts imply equal heights, so height needs no test.
    if (next.pixels == image.pixels && next.width == image.width) break;
    image = std::move(next);
  }
  return image;
}

bool SaveBitmap(const Image& image, const std::wstring& path) {
  // BMP rows are padded to multiples of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const int stride = (image.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = image.width;
  header.biHeight = image.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * image.height);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + header.biSizeImage;
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  fwrite(&file, sizeof(file), 1, out);
  fwrite(&header, sizeof(header), 1, out);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
  // A positive biHeight means the bottom row comes first in the file.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const COLORREF pixel = image.At(x, y);
      row[static_cast<std::size_t>(3 * x)] = GetBValue(pixel);
      row[static_cast<std::size_t>(3 * x + 1)] = GetGValue(pixel);
      row[static_cast<std::size_t>(3 * x + 2)] = GetRValue(pixel);
    }
    fwrite(row.data(), 1, row.size(), out);
  }
  return fclose(out) == 0;
}

bool ReadTestOptions(int argc, char** argv, std::initializer_list<TestOption> options, const char* usage) {
  auto valueOf = [&](const std::string& prefix) {
    std::wstring value;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      // The loop goes on after a match, so the last of repeated options wins.
      if (argument.rfind(prefix, 0) == 0) value = base::win32::WideFromUtf8(argument.substr(prefix.size()));
    }
    return value;
  };
  bool complete = true;
  for (const TestOption& option : options) {
    *option.value = valueOf(option.prefix);
    // An option given with an empty value counts as missing.
    complete = complete && !option.value->empty();
  }
  const std::wstring report = valueOf("--report=");
  if (!report.empty()) {
    // Redirected before the usage line is printed, so that line reaches the report too.
    _wfreopen(report.c_str(), L"w", stdout);
    // Without a buffer, lines already printed survive a crash of the test.
    setvbuf(stdout, nullptr, _IONBF, 0);
  }
  if (!complete) std::printf("%s\n", usage);
  return complete;
}

}  // namespace orvane::testing
