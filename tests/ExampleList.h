#pragma once

// A list with every section, as the update server serves it: the reader's tests read it and the
// publishing tool's tests expect it back from the same entries.
inline constexpr char kExampleList[] =
    "[settings]\r\n"
    "Rev|42\r\n"
    "ModHosts|1\r\n"
    "[/settings]\r\n"
    "[hosts]\r\n"
    "192.0.2.10|loginhost\r\n"
    "[/hosts]\r\n"
    "[self]\r\n"
    "launcher.exe|0cc175b9c0f1b6a831c399e269772661|412087\r\n"
    "[/self]\r\n"
    "[files_critical]\r\n"
    "system\\dm.exe|900150983cd24fb0d6963f7d28e17f72|1834211\r\n"
    "[/files_critical]\r\n"
    "[files_normal]\r\n"
    "data\\maps.dat|d41d8cd98f00b204e9800998ecf8427e|14\r\n"
    "[/files_normal]\r\n";
