// The program: the main window and the settings window, then the message loop.
#include <windows.h>

#include <memory>

#include "ui/Frm2.h"
#include "ui/UnitMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Application.Initialize();
  Application.SetTitle("Glintpost");
  auto mainWindow = std::make_unique<TFMain>();
  FMain = mainWindow.get();
  auto settings = std::make_unique<TForm1>(*mainWindow);
  Form1 = settings.get();
  Application.Run();
  // A run still in progress ends with the process: nothing waits for it, and nothing it uses is
  // torn down under it.
  ExitProcess(0);
}
