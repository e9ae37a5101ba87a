// Thousands of start-ups of DRK, each in a real pseudo-terminal of 80 x 25 whose output drives a
// real terminal emulator (libvterm), each checked for the line and column counters on row 23.
// Run by hand (it is no part of the test command); bench/startup_counters.sh builds and runs it.
//
//   drk_startup_counters DRK FILE RUNS WORKERS MODE [KEEP_DIR]
//
// MODE is what the user does while the viewer starts:
//   quiet      nothing;
//   typeahead  PgDn and PgUp sent at once, before the viewer has set up its terminal;
//   race       letters, Enter and Backspace sent 0 to 20 ms after the start (the run's number
//              picks the delay), so that some arrive while the viewer switches the terminal
//              from its line mode, which echoes them, to raw input;
//   resize     the terminal shrinks to 24 rows and grows back at once;
//   harness    nothing, but the counters are read as the end-to-end tests once read them: the
//              row's text from byte 62, which is cell 62 only while every cell before it is
//              ASCII;
//   split      nothing, but the emulator is fed one byte at a time, so that every escape
//              sequence and every UTF-8 character of the output arrives cut.
// Each run waits up to 10 s for the counters to read "L: 00001  C: 00000" (cells 63 to 80 of
// row 23), then watches 200 ms more and checks them again. A run that fails keeps the bytes
// the program wrote in KEEP_DIR (default /tmp) and replays them into a fresh emulator, in one
// piece and byte by byte: a replay that shows the counters where the live screen did not points
// at how the bytes were fed, one that does not at what the program sent.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kCounters = "L: 00001  C: 00000";
constexpr int kCountersCol = 62;  // 0-based: "L: " starts in column 63

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

class Emulator {
 public:
  Emulator() {
    term_ = vterm_new(25, 80);
    vterm_set_utf8(term_, 1);
    screen_ = vterm_obtain_screen(term_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(term_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(term_, bytes.data(), bytes.size()); }
  void Resize(int rows, int cols) { vterm_set_size(term_, rows, cols); }
  // `count` cells of a row from a column (0-based), as UTF-8.
  std::string Cells(int row, int col, int count) const {
    std::string text;
    for (int c = col; c < col + count; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
      AppendUtf8(text, cell.chars[0] ? cell.chars[0] : ' ');
    }
    return text;
  }
  std::string Counters(bool asTheHarnessRead) const {
    if (!asTheHarnessRead) return Cells(22, kCountersCol, static_cast<int>(kCounters.size()));
    const std::string row = Cells(22, 0, 80);
    return row.size() > kCountersCol ? row.substr(kCountersCol, kCounters.size()) : "";
  }

 private:
  VTerm* term_;
  VTermScreen* screen_;
};

struct Outcome {
  bool ok = false;
  double ms = 0;  // until the counters showed
  std::string seen;
  std::string raw;
};

Outcome StartUp(const std::string& drk, const std::string& file, const std::string& mode, int run) {
  Outcome outcome;
  Emulator emulator;
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    for (const char* name : {"COLORTERM", "STY", "TMUX"}) unsetenv(name);
    std::string field = "/" + file;  // the DOS form of the path
    for (char& c : field) c = c == '/' ? '\\' : c;
    field[0] = '/';
    execl(drk.c_str(), drk.c_str(), field.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const Clock::time_point start = Clock::now();
  bool typed = mode != "race";
  if (mode == "typeahead") {
    (void)!write(master, "\x1b[6~\x1b[5~", 8);
  } else if (mode == "resize") {
    winsize small{24, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &small);
    emulator.Resize(24, 80);
    ioctl(master, TIOCSWINSZ, &size);
    emulator.Resize(25, 80);
  }
  const bool harness = mode == "harness";
  auto pump = [&](int ms) {
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return;
    char buffer[8192];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    outcome.raw.append(buffer, static_cast<size_t>(n));
    if (mode == "split") {
      for (ssize_t i = 0; i < n; ++i) emulator.Feed(std::string_view(buffer + i, 1));
    } else {
      emulator.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  };
  const Clock::time_point typeAt = start + std::chrono::microseconds((run * 7919) % 20000);
  const Clock::time_point deadline = start + std::chrono::seconds(10);
  while ((!typed || emulator.Counters(harness) != kCounters) && Clock::now() < deadline) {
    if (!typed && Clock::now() >= typeAt) {
      (void)!write(master, "ab\r\x7f", 4);
      typed = true;
    }
    pump(typed ? 10 : 0);
  }
  outcome.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(200);
  while (Clock::now() < settle) pump(10);
  outcome.seen = emulator.Counters(harness);
  // The frame's top left corner and the key line's first label stay where they belong.
  outcome.ok = outcome.seen == kCounters && emulator.Cells(0, 0, 1) == "\u2554" &&
               emulator.Cells(24, 0, 8) == "Esc-Exit";
  if (!outcome.ok) {
    for (int row = 0; row < 25; ++row) outcome.seen += "\n" + emulator.Cells(row, 0, 80);
  }
  kill(pid, SIGTERM);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
  while (waitpid(pid, nullptr, WNOHANG) != pid) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    pump(10);
  }
  close(master);
  return outcome;
}

// The bytes of a failed run, fed again into fresh emulators.
void Explain(const Outcome& outcome, const std::string& keepDir, int worker, int run) {
  const std::string path =
      keepDir + "/startup-" + std::to_string(worker) + "-" + std::to_string(run) + ".raw";
  std::ofstream(path, std::ios::binary) << outcome.raw;
  Emulator whole;
  whole.Feed(outcome.raw);
  Emulator bytewise;
  for (char c : outcome.raw) bytewise.Feed(std::string_view(&c, 1));
  const bool sent = outcome.raw.find("L: 00001") != std::string::npos;
  std::printf(
      "FAIL worker %d run %d after %.0f ms: live \"%s\"; replayed whole \"%s\", byte by byte "
      "\"%s\"; \"L: 00001\" %s in the %zu bytes written (%s)\n",
      worker, run, outcome.ms, outcome.seen.c_str(), whole.Counters(false).c_str(),
      bytewise.Counters(false).c_str(), sent ? "is" : "is not", outcome.raw.size(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(
        stderr, "usage: %s DRK FILE RUNS WORKERS quiet|typeahead|race|resize|harness|split [DIR]\n",
        argv[0]);
    return 2;
  }
  const std::string drk = argv[1], file = argv[2], mode = argv[5];
  const int runs = std::atoi(argv[3]);
  const int workers = std::max(std::atoi(argv[4]), 1);
  const std::string keepDir = argc > 6 ? argv[6] : "/tmp";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    const pid_t child = fork();
    if (child == 0) {
      int failed = 0;
      double slowest = 0;
      for (int run = w; run < runs; run += workers) {
        const Outcome outcome = StartUp(drk, file, mode, run);
        slowest = std::max(slowest, outcome.ms);
        if (!outcome.ok) {
          ++failed;
          Explain(outcome, keepDir, w, run);
        }
      }
      std::printf("worker %d: %d failed, slowest start-up %.0f ms\n", w, failed, slowest);
      _exit(failed > 0 ? 1 : 0);
    }
    children.push_back(child);
  }
  int failedWorkers = 0;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedWorkers;
  }
  std::printf("%d start-ups (%s), %d of %d workers saw a failure\n", runs, mode.c_str(),
              failedWorkers, workers);
  return failedWorkers > 0 ? 1 : 0;
}
