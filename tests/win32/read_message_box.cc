// read_message_box SECONDS: waits at most SECONDS for a message box captioned
// 提示 on this desktop, then prints one line in UTF-8: the process's ANSI code
// page, a tab, and the text that the box shows, as the box's own text control
// holds it; then presses the box's OK button. The CI scripts run it beside a
// program under test to check what an operator reads, whatever code page the
// system has.
//
// Exit status: 0 once a box was read and closed, 1 when none appeared.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/utf.h"

namespace {

const wchar_t kCaption[] = L"\u63D0\u793A";  // 提示

// The first child of `box` of the window class `className` with a text.
struct ChildSearch {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK TakeChildOfClass(HWND child, LPARAM context) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(context);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, search->className) != 0 || GetWindowTextLengthW(child) == 0) return TRUE;
  search->found = child;
  return FALSE;
}

HWND ChildOfClass(HWND box, const wchar_t* className) {
  ChildSearch search = {className, nullptr};
  EnumChildWindows(box, TakeChildOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string TextOf(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  const int length = GetWindowTextW(window, reinterpret_cast<wchar_t*>(&text[0]), static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return platform::Utf8FromUtf16(text);
}

}  // namespace

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
  for (long tenths = 0; tenths < seconds * 10; ++tenths) {
    const HWND box = FindWindowW(nullptr, kCaption);
    const HWND text = box == nullptr ? nullptr : ChildOfClass(box, L"Static");
    if (text == nullptr) {
      Sleep(100);
      continue;
    }
    std::printf("%u\t%s\n", GetACP(), TextOf(text).c_str());
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  return 1;
}
