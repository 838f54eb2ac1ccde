// Stands in for the game client: writes the folder it was started in to "started-in.txt" there.
#include <windows.h>

#include <cstdio>

int main() {
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (FILE* out = std::fopen("started-in.txt", "w")) {
    std::fwrite(folder, 1, length, out);
    std::fclose(out);
  }
  return 0;
}
