// Fuzz target: any arguments a Unix shell can pass to dorsik (the input split at NUL bytes, up to
// eight arguments). What the command line reads must be what the pager's rules give, written
// here once more in the plainest way; help, version and usage errors must write their text and
// end with 0, 0 and 2; and a run on a name inside the fuzzer's own directory must end by itself
// after q: with the file copied (output not the console), viewed and left, or refused with
// status 1, never waiting for more input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "shell/command_line.h"
#include "shell/pager_command_line.h"
#include "shell/program.h"

namespace {

using drk::PagerCommand;
using drk::PagerRun;

[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

// The reading, the plain way: one step per argument, a bundle letter by letter.
struct Expected {
  PagerRun run = PagerRun::kView;
  bool file = false;
  std::optional<std::string> path;
  std::string title;
  bool mono = false;
  bool raw = false;
};

Expected Read(const std::vector<std::string>& args) {
  Expected e;
  bool noMoreOptions = false;
  auto stop = [&](PagerRun run) { e.run = run; };
  for (size_t i = 0; i < args.size() && e.run == PagerRun::kView; ++i) {
    const std::string& a = args[i];
    const bool option = !noMoreOptions && a != "-" && !a.empty() && (a[0] == '-' || a[0] == '+');
    if (!option) {
      if (e.file) stop(PagerRun::kUsageError);
      e.file = true;
      if (a != "-") e.path = a;
      continue;
    }
    if (a == "--") {
      noMoreOptions = true;
    } else if (a[0] == '+') {
      if (a.size() == 1 || a.find_first_not_of("0123456789", 1) != std::string::npos) {
        stop(PagerRun::kUsageError);
      }
    } else if (a[1] == '-') {
      const std::string name = a.substr(2, a.find('=') - 2);
      const bool hasValue = a.find('=') != std::string::npos;
      auto is = [&](std::string_view full) { return !name.empty() && full.starts_with(name); };
      if (is("title")) {
        if (hasValue) {
          e.title = a.substr(a.find('=') + 1);
        } else if (i + 1 < args.size()) {
          e.title = args[++i];
        } else {
          stop(PagerRun::kUsageError);
        }
      } else if (hasValue || !(is("mono") || is("raw") || is("help") || is("version"))) {
        stop(PagerRun::kUsageError);
      } else if (is("mono")) {
        e.mono = true;
      } else if (is("raw")) {
        e.raw = true;
      } else {
        stop(is("help") ? PagerRun::kHelp : PagerRun::kVersion);
      }
    } else {
      for (size_t j = 1; j < a.size() && e.run == PagerRun::kView; ++j) {
        const char c = a[j];
        if (c == 'm') {
          e.mono = true;
        } else if (c == 'r' || c == 'R') {
          e.raw = c == 'r';
        } else if (c == 'h' || c == 'V') {
          stop(c == 'h' ? PagerRun::kHelp : PagerRun::kVersion);
        } else if (c == 't') {
          if (j + 1 < a.size()) {
            e.title = a.substr(j + 1);
          } else if (i + 1 < args.size()) {
            e.title = args[++i];
          } else {
            stop(PagerRun::kUsageError);
          }
          break;
        } else {
          stop(PagerRun::kUsageError);
        }
      }
    }
  }
  return e;
}

// The directory the runs are made in, with a few fixture files; in the temporary directory,
// which fuzz/run.sh removes after the run.
struct Sandbox {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("drk-fuzz-pager-" + std::to_string(::getpid()));
  Sandbox() {
    std::filesystem::create_directories(root / "dir");
    std::ofstream(root / "a.txt") << "first line\nsecond\tline\n\x1b[2J\n";
    std::ofstream(root / "empty");
    std::ofstream(root / "dir" / "b b.txt") << std::string(40000, 'b') << '\n';
    std::filesystem::current_path(root);
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(root, ignored);
  }
};

bool InsideSandbox(const std::string& path) {
  return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Sandbox sandbox;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      args.back() += static_cast<char>(data[i]);
    } else if (args.size() < 8) {
      args.emplace_back();
    }
  }
  if (size == 0) args.clear();

  const PagerCommand command = drk::ParsePagerCommandLine(args);
  const Expected expected = Read(args);
  CHECK(command.run == expected.run);
  CHECK((command.run == PagerRun::kUsageError) == !command.error.empty());
  if (command.run == PagerRun::kView) {
    CHECK(command.path == expected.path);
    CHECK(command.title == expected.title);
    CHECK(command.mono == expected.mono);
    CHECK(command.raw == expected.raw);
    CHECK(command.startLine >= 0);
  }

  drk::ScriptedMachine machine;
  if (command.path) machine.scriptedDos().NameGivenFile(*command.path);
  if (command.run != PagerRun::kView) {
    const int status = drk::RunPager(machine, command);
    const std::string& out = machine.scriptedDos().output;
    const std::string& errors = machine.scriptedDos().errors;
    if (command.run == PagerRun::kUsageError) {
      CHECK(status == 2 && out.empty() && errors.starts_with("dorsik: "));
      CHECK(errors.ends_with("; try 'dorsik --help'\n"));
      CHECK(errors.find('\n') == errors.size() - 1);
    } else {
      CHECK(status == 0 && errors.empty() && out.ends_with(std::string(drk::kNoticeLine) + "\n"));
    }
    return 0;
  }
  if (!command.path || !InsideSandbox(*command.path)) return 0;

  // Output not the console: the file itself, or a refusal.
  machine.scriptedDos().consoleOutput = false;
  const int copied = drk::RunPager(machine, command);
  CHECK(copied == 0 || copied == 1);
  if (copied == 0) CHECK(machine.scriptedDos().output == Contents(*command.path));

  // The console: q leaves at once; Esc and y are there should q not be taken.
  drk::ScriptedMachine viewer;
  viewer.scriptedDos().NameGivenFile(*command.path);
  for (int key : {int{'q'}, 27, int{'y'}}) {
    viewer.Later({});
    viewer.Later({});
    viewer.LaterKey(key);
  }
  try {
    const int status = drk::RunPager(viewer, command);
    CHECK(status == copied);
  } catch (const drk::ScriptExhausted&) {
    std::abort();  // still waiting after q: the run cannot be left
  }
  CHECK((viewer.screen().cursorStart & 0x20) == 0);
  return 0;
}
