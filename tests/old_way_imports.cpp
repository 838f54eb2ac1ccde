// A program linked the way the launcher once was: it imports WinINet and UxTheme, which Windows
// looks for beside the program first. check-imports must refuse it, and under Wine with the DLLs
// preferred from beside the program it loads copies planted there.
#include <windows.h>

#include <uxtheme.h>
#include <wininet.h>

int main() {
  InternetOpenA("old way", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  SetWindowTheme(nullptr, L"", L"");
  return 0;
}
