// Prints the ANSI code page that Windows programs started the same way get.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("%u\n", GetACP());
  return 0;
}
