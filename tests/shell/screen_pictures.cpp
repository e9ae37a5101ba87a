// The screens of the viewer as the program itself draws them: the main screen and every dialog
// over the sample file, on the scripted machine. The README shows these pictures; a test keeps
// them true.
//
//   screen_pictures SAMPLE           prints every picture as a code block
//   screen_pictures SAMPLE README    the same, and fails unless each picture stands in README
//                                    exactly as printed
#include <time.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "screen/keys.h"
#include "shell/program.h"
#include "support/screen_picture.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

struct Picture {
  const char* name;
  const char* tail;                              // the command line
  std::function<void(ScriptedMachine&)> script;  // the input up to the screen shown
  test::Area area;
};

void Click(ScriptedMachine& m, int row, int col) {
  m.LaterMouse(kLeftButton, row, col);
  m.LaterMouse(0, row, col);
}

constexpr const char* kSample = "/samples\\sample.txt";
constexpr const char* kSampleMono = "/samples\\sample.txt /MONO";

const Picture kPictures[] = {
    {"the main screen", kSample, [](ScriptedMachine&) {}, {}},
    {"Esc: the exit confirmation", kSample, [](ScriptedMachine& m) { m.LaterKey(kKeyEsc); }, {}},
    {"F1: the help screen", kSample, [](ScriptedMachine& m) { m.LaterKey(kKeyF1); }, {}},
    // The About screen in the monochrome scheme, whose logo has no shadow to blur it in a text
    // picture.
    {"F5: the About screen", kSampleMono, [](ScriptedMachine& m) { m.LaterKey(kKeyF5); }, {}},
    {"F5 on the About screen: the installation page",
     kSampleMono,
     [](ScriptedMachine& m) {
       m.LaterKey(kKeyF5);
       m.LaterKey(kKeyF5);
     },
     {6, 1, 17, 80}},
    {"a click on \"Developers\" on the About screen: the people who build Dorsik",
     kSampleMono,
     [](ScriptedMachine& m) {
       m.LaterKey(kKeyF5);
       Click(m, 17, 40);
     },
     {6, 1, 17, 80}},
};

// The screen the program shows once the script is played: it waits for more input then.
std::string Draw(const Picture& picture) {
  ScriptedMachine machine(picture.tail);
  machine.idleTurnLimit = 3;
  picture.script(machine);
  try {
    RunProgram(machine);
  } catch (const ScriptExhausted&) {
  }
  const std::string glyphs = test::GlyphPicture(machine.screen(), picture.area);
  std::string block = "```\n";
  size_t start = 0;
  while (start < glyphs.size()) {
    const size_t end = glyphs.find('\n', start);
    std::string line = glyphs.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    block += line + "\n";
    start = end + 1;
  }
  return block + "```\n";
}

// A copy of the sample, under the name the README's pictures show, with a fixed time stamp.
void PlaceSample(const test::TempDir& dir, const char* sample) {
  std::ifstream in(sample, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string copy = dir.Write("samples/sample.txt", text);
  tm stamp{};
  stamp.tm_year = 2026 - 1900;
  stamp.tm_mon = 11;
  stamp.tm_mday = 22;
  stamp.tm_hour = 6;
  stamp.tm_min = 33;
  stamp.tm_isdst = -1;
  const utimbuf times{mktime(&stamp), mktime(&stamp)};
  utime(copy.c_str(), &times);
}

}  // namespace
}  // namespace drk

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SAMPLE [README]\n", argv[0]);
    return 2;
  }
  std::string readme;
  if (argc > 2) {
    std::ifstream in(argv[2], std::ios::binary);
    readme.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const drk::test::TempDir dir;
  drk::PlaceSample(dir, argv[1]);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  int missing = 0;
  for (const drk::Picture& picture : drk::kPictures) {
    const std::string block = drk::Draw(picture);
    std::printf("%s:\n\n%s\n", picture.name, block.c_str());
    if (argc > 2 && readme.find(block) == std::string::npos) {
      std::fprintf(stderr, "not in the README as the program draws it: %s\n", picture.name);
      ++missing;
    }
  }
  std::filesystem::current_path(home);
  return missing == 0 ? 0 : 1;
}
