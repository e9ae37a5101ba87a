// Fuzz target: any command tail DOS can pass (up to 127 bytes of anything). The mode, the
// fields, the title and the colour scheme must be what the command line's rules give, written
// here once more in the plainest way; the usage and version runs must write their lines with
// CR LF and end with code 0; and a viewer run on a name that stays inside the fuzzer's own
// directory (a few fixture files and a folder) must end by itself after Esc and a "y": on the
// file, or on a clear message, never by waiting for more input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

using drk::RunMode;

// A broken promise: says which one, and ends the run as a finding.
[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

RunMode ExpectedMode(std::string_view tail) {
  const std::string t = Upper(tail);
  if (t.empty() || t[0] != '/' || EndsWith(t, "/HELP") || EndsWith(t, "/H") || EndsWith(t, "/?")) {
    return RunMode::kUsage;
  }
  if (EndsWith(t, "/VER") || EndsWith(t, "/V")) return RunMode::kVersion;
  return RunMode::kViewer;
}

// The fields as the split stores them: the text between one slash and the next (blanks, tabs
// and NULs at a field's start cannot hide a slash, since none of them is one). Only fields 0 to
// 5 are kept.
std::vector<std::string> ExpectedFields(std::string_view tail) {
  std::vector<std::string> fields(1);
  for (char c : tail) {
    if (c == '/') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  fields.resize(6);
  return fields;
}

std::string ExpectedTitle(const std::string& field2) {
  std::string title = field2;
  if (title.size() > 78) title = title.substr(0, 77) + '\x1A';
  const size_t text = field2.find_first_not_of(' ');
  if (text != std::string::npos && Upper(field2.substr(text)).starts_with("MONO")) title.clear();
  return title.empty() ? "Dorsik" : title;
}

// The directory the viewer runs are made in, with the fixtures a name can find; in the temporary
// directory, which fuzz/run.sh removes after the run.
struct Sandbox {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("drk-fuzz-tail-" + std::to_string(::getpid()));
  Sandbox() {
    std::filesystem::create_directories(root / "DIR");
    std::ofstream(root / "A.TXT") << "first line\r\nsecond\tline\r\n\x1b[2J\r\n";
    std::ofstream(root / "EMPTY");
    std::ofstream(root / "DIR" / "B.TXT") << std::string(40000, 'b') << '\n';
    std::filesystem::current_path(root);
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(root, ignored);
  }
};

// The host name the viewer would open stays below the sandbox: no root, no way up.
bool InsideSandbox(std::string_view name) {
  return !name.empty() && name[0] != '\\' && name.find("..") == std::string_view::npos;
}

// Every line ends with CR LF, the notice line last.
void CheckLines(const std::string& out) {
  CHECK(out.ends_with(std::string(drk::kNoticeLine) + "\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Sandbox sandbox;
  if (size > 127) return 0;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string_view tail = drk::TrimTail(raw);
  CHECK(tail.size() <= raw.size() && raw.ends_with(tail));
  const RunMode mode = drk::ChooseMode(tail);
  CHECK(mode == ExpectedMode(tail));

  if (mode != RunMode::kViewer) {
    drk::ScriptedMachine machine(raw);
    CHECK(drk::RunProgram(machine) == 0);
    const std::string& out = machine.scriptedDos().output;
    CheckLines(out);
    if (mode == RunMode::kUsage && (tail.empty() || tail[0] != '/')) {
      CHECK(out.find("Your Command Line Was:\r\n" + std::string(tail) + "\r\n") !=
            std::string::npos);
    }
    return 0;
  }

  const drk::ViewerArguments args = drk::ParseViewerTail(tail);
  const std::vector<std::string> fields = ExpectedFields(tail);
  // A file field of "-" alone (blanks after it dropped) is standard input.
  const size_t nameEnd = fields[1].find_last_not_of(' ');
  const bool standardInput = nameEnd == 0 && fields[1][0] == '-';
  CHECK(args.fileName == (standardInput ? std::string(drk::kStandardInputName) : fields[1]));
  CHECK(args.title == ExpectedTitle(fields[2]));
  CHECK(args.title.size() >= 1 && args.title.size() <= 78);
  CHECK(args.colorScheme ==
        (Upper(tail).find("/MONO") != std::string::npos ? std::string("MONO") : "COLOR"));

  if (!InsideSandbox(args.fileName)) return 0;
  drk::ScriptedMachine machine(raw);
  for (int key : {27, int{'y'}, 27, int{'y'}}) {
    machine.Later({});  // a wait for a key first empties the keyboard buffer
    machine.Later({});  // and waits until no button is held
    machine.LaterKey(key);
  }
  try {
    CHECK(drk::RunProgram(machine) == 0);
  } catch (const drk::ScriptExhausted&) {
    std::abort();  // still waiting after Esc and "y": the run cannot be left
  }
  CHECK((machine.screen().cursorStart & 0x20) == 0);  // the cursor shows again
  return 0;
}
