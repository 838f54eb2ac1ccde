// The program: the main window and the settings window, then the message loop.
#include <windows.h>

#include <cstring>
#include <memory>

#include "engine/HostsFile.h"
#include "platform/system_library.h"
#include "ui/Frm2.h"
#include "ui/UnitMain.h"

extern "C" int WinMainCRTStartup();

// The program's entry point, ahead of the C runtime's own: before anything can load a DLL, the
// process takes DLLs from the system folder only, in the launcher and in its elevated copy alike.
extern "C" int GlintpostStart() {
  if (!platform::LoadLibrariesFromSystemFolderOnly()) ExitProcess(GetLastError());
  return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  // Started with administrator rights by a launcher that may not write the hosts file.
  const size_t length = std::strlen(kMergeHostsSwitch);
  if (std::strncmp(commandLine, kMergeHostsSwitch, length) == 0 && commandLine[length] == ' ')
    return MergeHostsCommand(commandLine + length + 1);
  // The pictures decode on a second core while the windows are made.
  TArtwork artwork({TFMain::kSkin});
  Application.Initialize();
  Application.SetTitle("Glintpost");
  auto mainWindow = std::make_unique<TFMain>(artwork);
  FMain = mainWindow.get();
  auto settings = std::make_unique<TForm1>(*mainWindow, artwork);
  Form1 = settings.get();
  Application.Run();
  // A run still in progress ends with the process: nothing waits for it, and nothing it uses is
  // torn down under it.
  ExitProcess(0);
}
