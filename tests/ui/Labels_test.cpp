// The sizes of the launcher's labels, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/ui/UiFixture.h"
#include "ui/Artwork.h"
#include "ui/Frm2.h"
#include "ui/UnitMain.h"

namespace {

TEST(Labels, AllButTheStatusLineAreAsLargeAsTheirCaptions) {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  {
    TArtwork artwork({TFMain::kSkin});
    TFMain window(artwork);
    window.Timer1.SetEnabled(false);  // no start-up run here
    TForm1 settings(window, artwork);
    const std::vector<std::pair<TLabel*, HFONT>> labels{
        {&window.Label1, window.Font()},         {&window.Label2, window.Font()},
        {&settings.Label1, settings.Font()},     {&settings.Label2, settings.Font()},
        {&settings.Label3, settings.Font()},     {&settings.Label4, settings.Font()},
        {&settings.Label5, settings.BoldFont()}, {&settings.Label6, settings.BoldFont()}};
    for (const auto& [label, font] : labels) {
      const SIZE caption = TextSize(label->Caption(), font), shown = ClientSize(*label);
      EXPECT_GE(shown.cx, caption.cx) << label->Caption();
      EXPECT_GE(shown.cy, caption.cy) << label->Caption();
    }
    window.Label1.SetCaption("File Download, and a good deal more");
    EXPECT_GE(ClientSize(window.Label1).cx, TextSize(window.Label1.Caption(), window.Font()).cx);
    window.Label3.SetCaption("Downloading " + std::string(120, 'x'));
    EXPECT_EQ(ClientSize(window.Label3).cx, 429);
    EXPECT_EQ(ClientSize(window.Label3).cy, 13);
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
}

}  // namespace
