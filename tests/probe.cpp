// Started by the program-start tests: writes the folder it was started in to "started.txt".
#include <filesystem>
#include <fstream>

int main() {
  std::ofstream("started.txt") << std::filesystem::current_path().string();
  return 0;
}
