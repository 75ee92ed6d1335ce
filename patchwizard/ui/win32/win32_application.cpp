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

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "patchwizard/ui/rtl.h"
#include "patchwizard/ui/win32/wide.h"

namespace orvane::ui {

namespace {

using win32::FromWide;
using win32::ToWide;

constexpr wchar_t kApplicationClass[] = L"OrvaneUiApplication";
constexpr wchar_t kFormClass[] = L"OrvaneUiForm";
constexpr wchar_t kPanelClass[] = L"OrvaneUiPanel";
// The window object of the form a window belongs to.
constexpr wchar_t kOwnerProperty[] = L"OrvaneUiFormWindow";

COLORREF Resolve(TColour colour) {
  return IsSystemColour(colour) ? GetSysColor(SystemColourIndex(colour)) : static_cast<COLORREF>(colour);
}

std::u16string WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

class FormWindow;
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class FormWindow final : public FormObserver {
 public:
  FormWindow(TForm& form, HWND owner, HINSTANCE instance) : m_form(form), m_owner(owner) {
    const FormLayout& layout = form.FormLayoutData();
    m_font = CreateFontW(-layout.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, ToWide(layout.fontName).c_str());
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (layout.minimizeBox) style |= WS_MINIMIZEBOX;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    RECT frame = {0, 0, layout.clientWidth, layout.clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    m_hwnd = CreateWindowExW(exStyle, kFormClass, ToWide(form.Caption()).c_str(), style,
                             CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                             frame.bottom - frame.top, owner, nullptr, instance, this);
    m_windows[&form] = m_hwnd;
    m_controls[m_hwnd] = &form;
    for (const auto& control : form.Components()) Create(*control, instance);
    OrderForTabbing(form);
    for (const auto& control : form.Components()) OrderForTabbing(*control);
    form.SetObserver(this);
  }

  ~FormWindow() override {
    m_form.SetObserver(nullptr);
    m_form.SetShowing(false);
    if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
    for (auto& [colour, brush] : m_brushes) DeleteObject(brush);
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
    if (HWND first = GetNextDlgTabItem(m_hwnd, nullptr, FALSE)) SetFocus(first);
  }

  // The keys the form answers itself, before the dialog manager sees them:
  // Tab and Shift+Tab move through the controls, Enter presses the focused
  // button and does nothing anywhere else, since no button of a form is its
  // default button. True when the key was handled.
  bool HandleKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || m_hwnd == nullptr) return false;
    if (message.hwnd != m_hwnd && !IsChild(m_hwnd, message.hwnd)) return false;
    HWND focus = GetFocus();
    switch (message.wParam) {
      case VK_TAB: {
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
        const bool backwards = GetKeyState(VK_SHIFT) < 0;
        HWND from = focus != nullptr && IsChild(m_hwnd, focus) ? focus : nullptr;
        if (HWND next = GetNextDlgTabItem(m_hwnd, from, backwards ? TRUE : FALSE)) MoveFocus(next);
        return true;
      }
      case VK_RETURN: {
        TControl* control = ControlOf(focus);
        if (control != nullptr && control->Kind() == ControlKind::Button && control->Enabled() &&
            IsWindowEnabled(focus)) {
          static_cast<TButton&>(*control).Click();
        }
        return true;
      }
      default:
        return false;
    }
  }

  void ControlChanged(TControl& control, ControlChange change) override {
    const auto found = m_windows.find(&control);
    if (found == m_windows.end()) return;
    HWND hwnd = found->second;
    switch (change) {
      case ControlChange::Text: {
        const std::u16string& text = TextOf(control);
        // A label takes its new size first, so that it paints its new text once.
        if (control.Kind() == ControlKind::Label) SizeLabel(control, hwnd);
        // The user's own typing arrives here already in the window; setting it
        // again would move the caret.
        if (WindowText(hwnd) != text) SetWindowTextW(hwnd, ToWide(text).c_str());
        break;
      }
      case ControlChange::Enabled:
        // A disabled window keeps no focus: the focus moves on to the next
        // control first, as in a dialog, rather than to nothing.
        if (!control.Enabled()) PassFocusOn(hwnd);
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
        result = ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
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
        return false;
      case WM_ACTIVATE:
        // Keep the focus where the user left it, as a dialog does. A window
        // activated while minimised gives no control the focus: typing would
        // go to a control nobody sees. It gets it back when it is restored.
        if (LOWORD(wParam) == WA_INACTIVE) {
          SaveFocus();
        } else if (HIWORD(wParam) == 0 && !IsIconic(m_hwnd)) {
          RestoreFocus();
        }
        result = 0;
        return true;
      case WM_SYSCOMMAND:
        // Minimising minimises the form itself; the focus it had comes back
        // when it is restored (WM_SIZE below).
        if ((wParam & 0xFFF0) == SC_MINIMIZE) SaveFocus();
        return false;
      case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
          m_minimized = true;
        } else if (m_minimized) {
          m_minimized = false;
          if (GetActiveWindow() == m_hwnd) RestoreFocus();
        }
        return false;
      default:
        return false;
    }
  }

  // A push button shows the default-button frame exactly while it has the
  // focus, so the frame always marks the button that Enter presses.
  void ButtonFocusChanged(HWND button, bool focused) {
    SendMessageW(button, BM_SETSTYLE, focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }

  WNDPROC OriginalProc(HWND hwnd) const {
    const auto found = m_originalProcs.find(hwnd);
    return found == m_originalProcs.end() ? DefWindowProcW : found->second;
  }

 private:
  static const std::u16string& TextOf(const TControl& control) {
    switch (control.Kind()) {
      case ControlKind::Edit:
        return static_cast<const TEdit&>(control).Text();
      case ControlKind::Label:
        return static_cast<const TLabel&>(control).Caption();
      case ControlKind::Button:
        return static_cast<const TButton&>(control).Caption();
      case ControlKind::GroupBox:
        return static_cast<const TGroupBox&>(control).Caption();
      case ControlKind::TabSheet:
        return static_cast<const TTabSheet&>(control).Caption();
      case ControlKind::Form:
        return static_cast<const TForm&>(control).Caption();
      default:
        break;
    }
    static const std::u16string kNone;
    return kNone;
  }

  void Create(TControl& control, HINSTANCE instance) {
    HWND parent = m_windows.at(control.Parent());
    const wchar_t* windowClass = kPanelClass;
    // Siblings never paint over each other: a label may reach under the edit beside it.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    int left = control.Left();
    int top = control.Top();
    int width = control.Width();
    int height = control.Height();
    switch (control.Kind()) {
      case ControlKind::Label:
        windowClass = L"STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        break;
      case ControlKind::Edit:
        windowClass = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
      case ControlKind::GroupBox:
        windowClass = L"BUTTON";
        style |= BS_GROUPBOX | WS_CLIPCHILDREN;
        exStyle |= WS_EX_CONTROLPARENT;
        break;
      case ControlKind::PageControl:
        windowClass = WC_TABCONTROLW;
        style |= WS_CLIPCHILDREN;
        exStyle |= WS_EX_CONTROLPARENT;
        break;
      case ControlKind::TabSheet: {
        // Pages fill the tab control's display area and are shown one at a time.
        RECT area;
        GetClientRect(parent, &area);
        SendMessageW(parent, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        left = area.left;
        top = area.top;
        width = area.right - area.left;
        height = area.bottom - area.top;
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle |= WS_EX_CONTROLPARENT;
        const auto& pages = static_cast<const TPageControl&>(*control.Parent());
        if (pages.ActivePage() == &control) style |= WS_VISIBLE;
        break;
      }
      case ControlKind::Button:
        windowClass = L"BUTTON";
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case ControlKind::ProgressBar:
        windowClass = PROGRESS_CLASSW;
        break;
      case ControlKind::Form:
        return;
    }
    if (!control.Enabled()) style |= WS_DISABLED;
    HWND hwnd = CreateWindowExW(exStyle, windowClass, ToWide(TextOf(control)).c_str(), style, left,
                                top, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.Id())),
                                instance, this);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_windows[&control] = hwnd;
    m_controls[hwnd] = &control;
    switch (control.Kind()) {
      case ControlKind::Label:
        SizeLabel(control, hwnd);
        break;
      case ControlKind::GroupBox:
        // Group boxes hold labels, so they answer for their colours.
        SetPropW(hwnd, kOwnerProperty, this);
        m_originalProcs[hwnd] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc)));
        break;
      case ControlKind::Button:
        SetPropW(hwnd, kOwnerProperty, this);
        m_originalProcs[hwnd] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));
        break;
      case ControlKind::ProgressBar: {
        const auto& bar = static_cast<const TProgressBar&>(control);
        SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min()), bar.Max());
        SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(bar.Position()), 0);
        break;
      }
      default:
        break;
    }
  }

  // Keyboard navigation follows the z-order, so siblings are stacked by tab
  // order; controls that take no focus keep the layout's order behind them.
  void OrderForTabbing(TControl& parent) {
    std::vector<TControl*> children = parent.Controls();
    std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
      const bool aTabs = a->TabOrder() >= 0;
      const bool bTabs = b->TabOrder() >= 0;
      if (aTabs != bTabs) return aTabs;
      return aTabs && a->TabOrder() < b->TabOrder();
    });
    for (TControl* child : children) {
      SetWindowPos(m_windows.at(child), HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }

  void SizeLabel(const TControl& label, HWND hwnd) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ previous = SelectObject(dc, m_font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    RECT extent = {0, 0, 0, 0};
    const std::wstring text = ToWide(TextOf(label));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(hwnd, dc);
    SetWindowPos(hwnd, nullptr, 0, 0, extent.right, metrics.tmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Gives the focus to a control as the dialog manager does: an edit field's
  // whole text is selected, so that typing replaces it.
  void MoveFocus(HWND hwnd) {
    if (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
      SendMessageW(hwnd, EM_SETSEL, 0, -1);
    }
    SetFocus(hwnd);
  }

  // The next control in tab order after `hwnd`, which is about to be
  // disabled or hidden; the form itself when no other control can take the
  // focus, so that the keyboard still reaches the window.
  HWND NextFocus(HWND hwnd) const {
    HWND next = GetNextDlgTabItem(m_hwnd, hwnd, FALSE);
    return next != nullptr && next != hwnd && !IsChild(hwnd, next) ? next : m_hwnd;
  }

  void PassFocusOn(HWND hwnd) {
    HWND focus = GetFocus();
    if (focus != nullptr && (focus == hwnd || IsChild(hwnd, focus))) {
      HWND next = NextFocus(hwnd);
      if (next == m_hwnd) {
        SetFocus(m_hwnd);
      } else {
        MoveFocus(next);
      }
    }
    // The window is not active: the focus it will get back moves on instead.
    if (m_lastFocus != nullptr && (m_lastFocus == hwnd || IsChild(hwnd, m_lastFocus))) {
      m_lastFocus = NextFocus(hwnd);
    }
  }

  void SaveFocus() {
    HWND focus = GetFocus();
    if (focus != nullptr && (focus == m_hwnd || IsChild(m_hwnd, focus))) m_lastFocus = focus;
  }

  // Back to the control that had the focus, or the first one that can take
  // it when that one is gone, hidden or disabled since.
  void RestoreFocus() {
    HWND focus = m_lastFocus;
    const bool usable = focus != nullptr && IsWindow(focus) &&
                        (focus == m_hwnd || (IsWindowVisible(focus) && IsWindowEnabled(focus)));
    if (!usable) focus = GetNextDlgTabItem(m_hwnd, nullptr, FALSE);
    if (focus == nullptr) focus = m_hwnd;
    SetFocus(focus);
  }

  void ShowActivePage(TPageControl& pages) {
    HWND focus = GetFocus();
    for (int i = 0; i < pages.PageCount(); ++i) {
      TTabSheet& page = pages.Page(i);
      ShowWindow(m_windows.at(&page), pages.ActivePage() == &page ? SW_SHOW : SW_HIDE);
    }
    // Focus in a page that went away moves on to the next control.
    if (focus == nullptr || !IsWindowVisible(focus)) {
      if (HWND next = GetNextDlgTabItem(m_hwnd, nullptr, FALSE)) MoveFocus(next);
    }
  }

  TControl* ControlOf(HWND hwnd) const {
    const auto found = m_controls.find(hwnd);
    return found == m_controls.end() ? nullptr : found->second;
  }

  bool Command(HWND child, WORD code, LRESULT& result) {
    TControl* control = ControlOf(child);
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

  LRESULT ColourStatic(HDC dc, HWND child) {
    const TControl* control = ControlOf(child);
    // A label is painted in its own colour; anything else takes the form's.
    const TColour background =
        control != nullptr && control->Kind() == ControlKind::Label ? control->Colour() : m_form.Colour();
    SetTextColor(dc, Resolve(m_form.FormLayoutData().fontColour));
    SetBkColor(dc, Resolve(background));
    SetBkMode(dc, OPAQUE);
    return reinterpret_cast<LRESULT>(Brush(Resolve(background)));
  }

  HBRUSH Brush(COLORREF colour) {
    auto found = m_brushes.find(colour);
    if (found == m_brushes.end()) found = m_brushes.emplace(colour, CreateSolidBrush(colour)).first;
    return found->second;
  }

  TForm& m_form;
  HWND m_owner;
  HWND m_hwnd = nullptr;
  HWND m_lastFocus = nullptr;
  bool m_minimized = false;
  HFONT m_font = nullptr;
  std::unordered_map<const TControl*, HWND> m_windows;
  std::unordered_map<HWND, TControl*> m_controls;
  std::unordered_map<HWND, WNDPROC> m_originalProcs;
  std::unordered_map<COLORREF, HBRUSH> m_brushes;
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
  if (message == WM_SETFOCUS) window->ButtonFocusChanged(hwnd, true);
  if (message == WM_KILLFOCUS) window->ButtonFocusChanged(hwnd, false);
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
  windowClass.lpszClassName = kFormClass;
  RegisterClassExW(&windowClass);
  windowClass.lpszClassName = kPanelClass;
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
