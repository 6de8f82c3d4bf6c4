// A stand-in for the game: records the folder it was started in and its
// arguments, one a line, then exits. The record is written under another name and
// renamed, so a test that sees "started.txt" can read it whole at once.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  {
    std::ofstream out("started.txt.part");
    out << std::filesystem::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  std::filesystem::rename("started.txt.part", "started.txt");
  return 0;
}
