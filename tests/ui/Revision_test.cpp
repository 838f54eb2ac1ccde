// The installed revision in the registry, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/Revision.h"
#include "util/Exceptions.h"

namespace {

// The revision value under a key of the test's own.
struct RevisionTest : testing::Test {
  RevisionTest() { RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str()); }
  ~RevisionTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str()); }
  void Store(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\" + Server + "\\Updater").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Revision", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  DWORD StoredType() {
    DWORD type = 0;
    RegGetValueA(HKEY_CURRENT_USER, ("Software\\" + Server + "\\Updater").c_str(), "Revision",
                 RRF_RT_ANY, &type, nullptr, nullptr);
    return type;
  }
  std::string Server = "GlintpostRevisionTest";
};

TEST_F(RevisionTest, MissingValueReadsMinusOneAndTheKeyIsCreatedEmpty) {
  EXPECT_EQ(ReadRevision(Server), -1);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD subkeys = 1, values = 1;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(subkeys + values, 0u);
  WriteRevision(Server, 42);
  EXPECT_EQ(StoredType(), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(ReadRevision(Server), 42);
}

TEST_F(RevisionTest, TextStaysText) {
  for (const auto& [text, value] : std::vector<std::pair<std::string, int32_t>>{
           {"12", 12}, {"$1F", 31}, {"0x10", 16}, {"-3", -3}, {"twelve", -1}, {"", -1}}) {
    Store(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    EXPECT_EQ(ReadRevision(Server), value) << text;
  }
  Store(REG_SZ, "12", 3);
  WriteRevision(Server, 13);
  EXPECT_EQ(StoredType(), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(ReadRevision(Server), 13);
}

TEST_F(RevisionTest, OtherTypesRaise) {
  const char bytes[8] = {};
  for (const auto& [size, message] : std::vector<std::pair<DWORD, std::string>>{
           {8, "Failed to get data for 'Revision'"}, {4, "Invalid data type for 'Revision'"}}) {
    Store(REG_BINARY, bytes, size);
    try {
      ReadRevision(Server);
      ADD_FAILURE() << size;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
