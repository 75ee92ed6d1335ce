// Win32 back end of the widget layer. Each control of a form becomes a child
// window of its parent's window: labels are static controls coloured through
// WM_CTLCOLORSTATIC, edits and buttons the system's own, the page control a tab
// control without tabs whose pages are plain container windows. Containers
// pass their children's notifications to the form's window object, which turns
// them into the controls' events.

#include "patchwizard/ui/win32/win32_application.h"

#include <windows.h>
#include <commctrl.h>
// The widget layer has a MessageBox of its own.
#undef MessageBox

#include <unordered_map>

#include "patchwizard/ui/rtl.h"
#include "patchwizard/ui/win32/control_windows.h"
#include "patchwizard/ui/win32/form_colours.h"
#include "patchwizard/ui/win32/form_creation.h"
#include "patchwizard/ui/win32/form_focus.h"
#include "patchwizard/ui/win32/wide.h"

namespace orvane::ui {

namespace {

using win32::ControlWindows;
using win32::FormColours;
using win32::FormFocus;
using win32::FromWide;
using win32::ToWide;

constexpr wchar_t kApplicationClass[] = L"OrvaneUiApplication";
// The window object of the form a window belongs to.
constexpr wchar_t kOwnerProperty[] = L"OrvaneUiFormWindow";

std::u16string WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

class FormWindow;
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window of a form and its controls' windows: it builds them from the
// form (form_creation.h), keeps them in step with the controls, turns their
// notifications into the controls' events, and leaves the keyboard to
// FormFocus and the colours to FormColours.
class FormWindow final : public FormObserver {
 public:
  FormWindow(TForm& form, HWND owner, HINSTANCE instance)
      : m_form(form), m_owner(owner), m_focus(m_windows), m_colours(form) {
    m_font = win32::CreateFormFont(form.FormLayoutData());
    m_hwnd = win32::CreateFormFrame(form, owner, instance, this);
    m_focus.SetForm(m_hwnd);
    m_windows.Add(form, m_hwnd);
    for (const auto& control : form.Components()) CreateChild(*control, instance);
    win32::OrderForTabbing(form, m_windows);
    for (const auto& control : form.Components()) win32::OrderForTabbing(*control, m_windows);
    form.SetObserver(this);
  }

  ~FormWindow() override {
    m_form.SetObserver(nullptr);
    m_form.SetShowing(false);
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    DeleteObject(m_font);
  }

  HWND Handle() const { return m_hwnd; }

  void Show() {
    // The program comes to the foreground before its form is activated:
    // Wine paints the caption of a window activated in the background
    // inactive and keeps it so when the program gets to the foreground.
    if (m_owner != nullptr) SetForegroundWindow(m_owner);
    ShowWindow(m_hwnd, SW_SHOWNORMAL);
    UpdateWindow(m_hwnd);
    m_form.SetShowing(true);
    m_focus.FocusFirst();
  }

  // The keys the form answers itself, before the dialog manager sees them.
  bool HandleKey(const MSG& message) { return m_focus.HandleKey(message); }

  void ControlChanged(TControl& control, ControlChange change) override {
    HWND hwnd = m_windows.WindowOf(control);
    if (hwnd == nullptr) return;
    switch (change) {
      case ControlChange::Text: {
        const std::u16string& text = win32::TextOf(control);
        // A label takes its new size first, so that it paints its new text once.
        if (control.Kind() == ControlKind::Label) win32::SizeLabel(control, hwnd, m_font);
        // The user's own typing arrives here already in the window; setting it
        // again would move the caret.
        if (WindowText(hwnd) != text) SetWindowTextW(hwnd, ToWide(text).c_str());
        break;
      }
      case ControlChange::Enabled:
        if (!control.Enabled()) m_focus.PassFocusOn(hwnd);
        EnableWindow(hwnd, control.Enabled() ? TRUE : FALSE);
        break;
      case ControlChange::Colour:
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
      case ControlChange::ActivePage:
        ShowActivePage(static_cast<TPageControl&>(control));
        break;
      case ControlChange::Position:
        SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(static_cast<TProgressBar&>(control).Position()), 0);
        break;
    }
  }

  // Handles what containers receive on behalf of their children; false lets
  // the window's own procedure go on.
  bool Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_COMMAND:
        if (lParam != 0) return Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam), result);
        return false;
      case WM_CTLCOLORSTATIC:
        result = m_colours.ColourStatic(reinterpret_cast<HDC>(wParam),
                                        m_windows.ControlOf(reinterpret_cast<HWND>(lParam)));
        return true;
      default:
        break;
    }
    if (hwnd != m_hwnd) return false;
    switch (message) {
      case WM_CLOSE:
        DestroyWindow(m_hwnd);
        result = 0;
        return true;
      case WM_DESTROY:
        m_form.SetShowing(false);
        PostQuitMessage(0);
        result = 0;
        return true;
      case WM_NCDESTROY:
        m_hwnd = nullptr;
        m_focus.SetForm(nullptr);
        return false;
      case WM_ACTIVATE:
        m_focus.Activated(wParam);
        result = 0;
        return true;
      case WM_SYSCOMMAND:
        // Minimising minimises the form itself; the focus it had comes back
        // when it is restored.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) m_focus.Minimising();
        return false;
      case WM_SIZE:
        m_focus.Resized(wParam);
        return false;
      default:
        return false;
    }
  }

  WNDPROC OriginalProc(HWND hwnd) const {
    const auto found = m_originalProcs.find(hwnd);
    return found == m_originalProcs.end() ? DefWindowProcW : found->second;
  }

 private:
  // The child window of `control`, in its parent's window, with what its
  // kind needs; group boxes and buttons have their messages routed here.
  void CreateChild(TControl& control, HINSTANCE instance) {
    if (control.Kind() == ControlKind::Form) return;
    HWND parent = m_windows.WindowOf(*control.Parent());
    HWND hwnd = win32::CreateChildWindow(control, parent, m_font, instance, this);
    m_windows.Add(control, hwnd);
    win32::SetUpChildWindow(control, hwnd, m_font);
    // Group boxes hold labels, so they answer for their colours; buttons
    // show the default-button frame while they have the focus.
    if (control.Kind() == ControlKind::GroupBox) Subclass(hwnd, GroupBoxProc);
    if (control.Kind() == ControlKind::Button) Subclass(hwnd, ButtonProc);
  }

  // Routes a child's messages through `proc`, which finds this window object
  // by the owner property and passes them on to the child's own procedure.
  void Subclass(HWND hwnd, WNDPROC proc) {
    SetPropW(hwnd, kOwnerProperty, this);
    m_originalProcs[hwnd] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  }

  void ShowActivePage(TPageControl& pages) {
    HWND focus = GetFocus();
    for (int i = 0; i < pages.PageCount(); ++i) {
      TTabSheet& page = pages.Page(i);
      ShowWindow(m_windows.WindowOf(page), pages.ActivePage() == &page ? SW_SHOW : SW_HIDE);
    }
    m_focus.AfterPageChange(focus);
  }

  bool Command(HWND child, WORD code, LRESULT& result) {
    TControl* control = m_windows.ControlOf(child);
    if (control == nullptr) return false;
    if (control->Kind() == ControlKind::Edit && code == EN_CHANGE) {
      static_cast<TEdit&>(*control).SetText(WindowText(child));
      result = 0;
      return true;
    }
    if (control->Kind() == ControlKind::Button && code == BN_CLICKED) {
      if (control->Enabled()) static_cast<TButton&>(*control).Click();
      result = 0;
      return true;
    }
    return false;
  }

  TForm& m_form;
  HWND m_owner;
  HWND m_hwnd = nullptr;
  HFONT m_font = nullptr;
  ControlWindows m_windows;
  FormFocus m_focus;
  FormColours m_colours;
  std::unordered_map<HWND, WNDPROC> m_originalProcs;
};

FormWindow* OwnerOf(HWND hwnd) { return static_cast<FormWindow*>(GetPropW(hwnd, kOwnerProperty)); }

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    SetPropW(hwnd, kOwnerProperty, reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
  }
  LRESULT result = 0;
  if (FormWindow* window = OwnerOf(hwnd)) {
    if (window->Route(hwnd, message, wParam, lParam, result)) return result;
  }
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kOwnerProperty);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* window = OwnerOf(hwnd);
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const WNDPROC original = window->OriginalProc(hwnd);
  LRESULT result = 0;
  if (window->Route(hwnd, message, wParam, lParam, result)) return result;
  if (message == WM_ERASEBKGND) {
    // What a shrinking label uncovers must be cleared to the group's colour.
    RECT area;
    GetClientRect(hwnd, &area);
    const LRESULT brush = SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC, wParam,
                                       reinterpret_cast<LPARAM>(hwnd));
    FillRect(reinterpret_cast<HDC>(wParam), &area, reinterpret_cast<HBRUSH>(brush));
    return 1;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hwnd, kOwnerProperty);
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* window = OwnerOf(hwnd);
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const WNDPROC original = window->OriginalProc(hwnd);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hwnd, kOwnerProperty);
    return CallWindowProcW(original, hwnd, message, wParam, lParam);
  }
  const LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
  if (message == WM_SETFOCUS) win32::ButtonFocusChanged(hwnd, true);
  if (message == WM_KILLFOCUS) win32::ButtonFocusChanged(hwnd, false);
  return result;
}

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The application window only stands for the program (it carries the title
  // and the taskbar button): its form takes over the activation, and
  // minimising or restoring the program acts on the form, so that the
  // application window never shows as a window of its own.
  const bool activating = message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE;
  const WPARAM command = message == WM_SYSCOMMAND ? (wParam & 0xFFF0) : 0;
  if (activating || command == SC_MINIMIZE || command == SC_RESTORE) {
    HWND form = GetLastActivePopup(hwnd);
    if (form != hwnd && IsWindowVisible(form) && IsWindowEnabled(form)) {
      if (activating) {
        SetActiveWindow(form);
      } else {
        // The taskbar button minimises the program; a second click, or
        // restoring it, brings the form back.
        const bool restore = command == SC_RESTORE || IsIconic(form);
        SendMessageW(form, WM_SYSCOMMAND, restore ? SC_RESTORE : SC_MINIMIZE, 0);
        if (restore) SetActiveWindow(form);
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

struct TWin32Application::Impl {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND applicationWindow = nullptr;
  bool initialized = false;
};

TWin32Application::TWin32Application()
    : TApplication(ProcessArguments()), m_impl(std::make_unique<Impl>()) {}

TWin32Application::~TWin32Application() {
  if (m_impl->applicationWindow != nullptr) DestroyWindow(m_impl->applicationWindow);
}

void TWin32Application::Initialize() {
  if (m_impl->initialized) return;
  m_impl->initialized = true;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.hInstance = m_impl->instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = LoadIconW(m_impl->instance, MAKEINTRESOURCEW(1));
  if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.lpfnWndProc = ContainerProc;
  windowClass.lpszClassName = win32::kFormClass;
  RegisterClassExW(&windowClass);
  windowClass.lpszClassName = win32::kPanelClass;
  windowClass.hIcon = nullptr;
  RegisterClassExW(&windowClass);
  windowClass.lpfnWndProc = ApplicationProc;
  windowClass.lpszClassName = kApplicationClass;
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&windowClass);

  // A window without size: it carries the title into the taskbar and owns the
  // forms, which therefore have no taskbar button of their own.
  m_impl->applicationWindow = CreateWindowExW(
      0, kApplicationClass, ToWide(Title()).c_str(),
      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
      m_impl->instance, nullptr);
  ShowWindow(m_impl->applicationWindow, SW_SHOWNOACTIVATE);
}

void TWin32Application::SetTitle(std::u16string title) {
  TApplication::SetTitle(std::move(title));
  if (m_impl->applicationWindow != nullptr) {
    SetWindowTextW(m_impl->applicationWindow, ToWide(Title()).c_str());
  }
}

int TWin32Application::MessageBox(std::u16string_view text, std::u16string_view caption,
                                  unsigned flags) {
  HWND owner = GetActiveWindow();
  if (owner == nullptr) owner = m_impl->applicationWindow;
  return MessageBoxW(owner, ToWide(text).c_str(), ToWide(caption).c_str(), flags);
}

void TWin32Application::Terminate() {
  if (!Terminated()) PostQuitMessage(0);
  TApplication::Terminate();
}

void TWin32Application::Run(TForm& mainForm) {
  Initialize();
  if (Terminated()) return;
  FormWindow window(mainForm, m_impl->applicationWindow, m_impl->instance);
  mainForm.DoShow();
  if (Terminated()) return;
  window.Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    HWND form = window.Handle();
    if (window.HandleKey(message)) continue;
    if (form != nullptr && IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace orvane::ui
