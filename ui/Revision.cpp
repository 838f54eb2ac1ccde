#include "ui/Revision.h"

#include <windows.h>

#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

const char kSubkey[] = "Updater";
const char kValue[] = "Revision";

class TRegistryKey {
 public:
  TRegistryKey(HKEY parent, const std::string& path, bool create) {
    const LONG result = create ? RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &Key, nullptr)
                               : RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &Key);
    if (result != ERROR_SUCCESS) Key = nullptr;
  }
  ~TRegistryKey() {
    if (Key) RegCloseKey(Key);
  }
  TRegistryKey(const TRegistryKey&) = delete;
  TRegistryKey& operator=(const TRegistryKey&) = delete;
  HKEY Handle() const { return Key; }

 private:
  HKEY Key = nullptr;
};

}  // namespace

int32_t ReadRevision(const std::string& server) {
  const TRegistryKey root(HKEY_CURRENT_USER, "Software\\" + server, true);
  if (!root.Handle()) return -1;
  const TRegistryKey updater(root.Handle(), kSubkey, false);
  if (!updater.Handle()) return -1;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(updater.Handle(), kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return -1;
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof number;
    RegQueryValueExA(updater.Handle(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                     &size);
    return static_cast<int32_t>(number);
  }
  if (type != REG_SZ)
    throw Exception(std::string(size > 4 ? "Failed to get data for '" : "Invalid data type for '") +
                    kValue + "'");
  std::string text(size, '\0');
  RegQueryValueExA(updater.Handle(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                   &size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  int32_t number = -1;
  return TryStrToInt(text, number) ? number : -1;
}

void WriteRevision(const std::string& server, int32_t value) {
  const TRegistryKey root(HKEY_CURRENT_USER, "Software\\" + server, true);
  if (!root.Handle()) throw Exception("Failed to create key Software\\" + server);
  const TRegistryKey updater(root.Handle(), kSubkey, true);
  if (!updater.Handle()) throw Exception(std::string("Failed to create key ") + kSubkey);
  DWORD type = 0;
  const bool asText = RegQueryValueExA(updater.Handle(), kValue, nullptr, &type, nullptr,
                                       nullptr) == ERROR_SUCCESS &&
                      type == REG_SZ;
  LONG result;
  if (asText) {
    const std::string text = std::to_string(value);
    result = RegSetValueExA(updater.Handle(), kValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
  } else {
    const DWORD number = static_cast<DWORD>(value);
    result = RegSetValueExA(updater.Handle(), kValue, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  if (result != ERROR_SUCCESS)
    throw Exception(std::string("Failed to set data for '") + kValue + "'");
}
