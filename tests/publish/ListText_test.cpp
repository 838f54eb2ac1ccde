#include <gtest/gtest.h>

#include "tests/ExampleList.h"
#include "tools/publish/common/FileList.h"

namespace {

TEST(ListText, WritesEverySectionInTheLaunchersFormat) {
  FileList list;
  list.Revision = 42;
  list.ModHosts = true;
  list.Hosts = {{"192.0.2.10", "loginhost"}};
  list.Self = ListEntry{"launcher.exe", "0cc175b9c0f1b6a831c399e269772661", 412087};
  list.Critical = {{"system\\dm.exe", "900150983cd24fb0d6963f7d28e17f72", 1834211}};
  list.Normal = {{"data\\maps.dat", "d41d8cd98f00b204e9800998ecf8427e", 14}};
  EXPECT_EQ(ListText(list), kExampleList);
}

TEST(ListText, LeavesEmptySectionsOut) {
  FileList list;
  list.Revision = 7;
  list.Normal = {{"a.dat", "d41d8cd98f00b204e9800998ecf8427e", 14}};
  EXPECT_EQ(ListText(list),
            "[settings]\r\nRev|7\r\nModHosts|0\r\n[/settings]\r\n"
            "[files_normal]\r\na.dat|d41d8cd98f00b204e9800998ecf8427e|14\r\n[/files_normal]\r\n");
}

}  // namespace
