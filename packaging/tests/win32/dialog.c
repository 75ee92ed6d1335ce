/* Reads and presses the controls of another program's windows, for the
 * release test's walk through the setup's pages:
 *   dialog text TITLE            prints the text of each visible top-level
 *                                window titled TITLE (trailing blanks aside) and of its visible
 *                                controls, one a line, without '&' marks
 *   dialog click TITLE BUTTON    presses the visible, enabled control whose
 *                                text (without '&') is BUTTON in such a window
 * Exit code 0 when it found what it was asked for, 1 when not, 2 on bad
 * arguments. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const wchar_t *want_title;
static const wchar_t *want_button;
static int found;

/* The text of a window of any process, '&' marks removed, as UTF-8. */
static void text_of(HWND w, char *out, int size)
{
  wchar_t wide[4096];
  DWORD_PTR n = 0;
  wide[0] = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, sizeof wide / sizeof wide[0], (LPARAM)wide,
                           SMTO_ABORTIFHUNG, 5000, &n))
    wide[0] = 0;
  wide[sizeof wide / sizeof wide[0] - 1] = 0;
  wchar_t *r = wide, *w2 = wide;
  for (; *r; r++) {
    if (*r == L'&' && r[1] == L'&') { *w2++ = L'&'; r++; }
    else if (*r != L'&') *w2++ = *r;
  }
  *w2 = 0;
  /* Icons and pictures answer with their handle's bytes, not a text. */
  for (r = wide; *r; r++)
    if ((*r < 0x20 && *r != L'\r' && *r != L'\n' && *r != L'\t') || *r >= 0xFFFE) {
      wide[0] = 0;
      break;
    }
  if (!WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, size, NULL, NULL))
    out[0] = 0;
}

static BOOL CALLBACK child(HWND w, LPARAM lp)
{
  char text[16384];
  (void)lp;
  if (!IsWindowVisible(w))
    return TRUE;
  text_of(w, text, sizeof text);
  if (want_button) {
    wchar_t wide[512];
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 512);
    if (!found && IsWindowEnabled(w) && wcscmp(wide, want_button) == 0) {
      PostMessageW(w, BM_CLICK, 0, 0);
      found = 1;
    }
  } else if (text[0]) {
    printf("%s\n", text);
    found = 1;
  }
  return TRUE;
}

/* Titles are compared without trailing blanks: the setup's title ends in one
 * on some of its pages. */
static BOOL CALLBACK top(HWND w, LPARAM lp)
{
  wchar_t title[512];
  int n;
  (void)lp;
  if (!IsWindowVisible(w) || (n = GetWindowTextW(w, title, 512)) <= 0)
    return TRUE;
  while (n > 0 && title[n - 1] == L' ')
    title[--n] = 0;
  if (wcscmp(title, want_title) != 0)
    return TRUE;
  if (!want_button) {
    char text[2048];
    WideCharToMultiByte(CP_UTF8, 0, title, -1, text, sizeof text, NULL, NULL);
    printf("%s\n", text);
  }
  EnumChildWindows(w, child, 0);
  return TRUE;
}

int wmain(int argc, wchar_t **argv)
{
  if (argc == 3 && wcscmp(argv[1], L"text") == 0) {
    want_title = argv[2];
  } else if (argc == 4 && wcscmp(argv[1], L"click") == 0) {
    want_title = argv[2];
    want_button = argv[3];
  } else {
    fprintf(stderr, "usage: dialog text TITLE | dialog click TITLE BUTTON\n");
    return 2;
  }
  EnumWindows(top, 0);
  fflush(stdout);
  return found ? 0 : 1;
}
