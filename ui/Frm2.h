#pragma once

#include <string>

#include "ui/Artwork.h"
#include "ui/Skin.h"

// The game settings window: a few options of the game client's own option file, loaded once at
// program start and written back by Apply.
class TForm1 : public TSkinForm {
 public:
  // Created hidden, its picture taken from artwork; the main window is the one it disables while
  // shown.
  TForm1(TForm& mainWindow, TArtwork& artwork);

  void LoadGameOptions();
  void SaveGameOptions();
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);

  // In declaration order; the constructor sets the tab order of the lists and boxes.
  TComboBox ComboBox1;
  TLabel Label1;
  TLabel Label2;
  TComboBox ComboBox2;
  TLabel Label3;
  TComboBox ComboBox3;
  TSpeedButton SpeedButton1;
  TSpeedButton SpeedButton2;
  TCheckBox CheckBox1;
  TCheckBox CheckBox2;
  TComboBox ComboBox4;
  TLabel Label4;
  TImage Image1;
  TCheckBox CheckBox3;
  TLabel Label5;
  TLabel Label6;

 private:
  void FitCaptions();
  void FormCreate(TObject* Sender);

  TForm& MainWindow;
};

// "system\option.ini" in the current folder, the installation folder.
std::string OptionFilePath();

extern TForm1* Form1;
