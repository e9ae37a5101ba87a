// DRK against its peers in one run, each on a real pseudo-terminal of 80 x 25 whose output
// drives a real terminal emulator (libvterm), and one table of the figures with their ratios.
// bench/compare.sh builds it with the release binary and runs it.
//
//   drk_compare DRK SMALL LARGE PAGES [SEARCH_BENCH [HUGE MIDDLE LINE]]
//
// SMALL and LARGE are text files (1 MiB and 1 GiB) whose last line holds kMarker; PAGES is a
// file of numbered lines for paging, as logs have them; the page cache should hold them all.
// SEARCH_BENCH, when given, is a program that prints the seconds DRK takes from the search key
// to the last match shown: `SEARCH_BENCH DRK FILE PATTERN`, and for a search that wraps back
// `SEARCH_BENCH wrap DRK FILE PATTERN`. HUGE is a text file of 4 GiB whose last line holds
// kMarker, MIDDLE one of 1 GiB whose one kMarker line lies in its middle, LINE a file of one
// line of 1 GiB; rows that need them are left out without them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr const char* kMarker = "Dorsik end marker";

double Since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// A program in a pseudo-terminal, seen through a terminal emulator.
class Session {
 public:
  explicit Session(std::vector<std::string> argv) {
    term_ = vterm_new(kRows, kCols);
    vterm_set_utf8(term_, 1);
    screen_ = vterm_obtain_screen(term_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    winsize size{kRows, kCols, 0, 0};
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LESS");
      unsetenv("LESSOPEN");
      unsetenv("COLORTERM");
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    last_ = started_;
  }
  ~Session() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    vterm_free(term_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror("write");
    }
  }

  // Moves output into the emulator, waiting up to `ms` for it; false when none came.
  bool Pump(int ms) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    last_ = Clock::now();
    bytes_ += static_cast<size_t>(n);
    vterm_input_write(term_, buffer, static_cast<size_t>(n));
    return true;
  }

  // Waits until the screen shows `text`; the time of the output that showed it, or nothing
  // after `seconds`.
  std::optional<Clock::time_point> WaitFor(const std::string& text, double seconds = 30) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Text().find(text) == std::string::npos) {
      if (Clock::now() > end) return std::nullopt;
      Pump(20);
    }
    return last_;
  }
  // As WaitFor, for `text` at the start of a row.
  std::optional<Clock::time_point> WaitForRowStart(const std::string& text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (("\n" + Text()).find("\n" + text) == std::string::npos) {
      if (Clock::now() > end) return std::nullopt;
      Pump(20);
    }
    return last_;
  }
  // Waits until no output has come for `ms`; the time of the last output.
  Clock::time_point Settle(int ms) {
    while (Pump(ms)) {
    }
    return last_;
  }

  std::string Text() const {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        const uint32_t c = cell.chars[0];
        text += c > 0 && c < 128 ? static_cast<char>(c) : ' ';
      }
      text += '\n';
    }
    return text;
  }

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  size_t bytes() const { return bytes_; }

 private:
  VTerm* term_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_;
  Clock::time_point last_;
  size_t bytes_ = 0;
};

// A number from /proc/PID/FILE on the line that begins with `field`, in its first unit.
double ProcField(pid_t pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + field.size());
  }
  return 0;
}

struct Memory {
  double privateKiB = 0;    // Private_Clean + Private_Dirty
  double anonymousKiB = 0;  // Anonymous: the memory the program made, not the files it maps
  double residentKiB = 0;   // peak resident size (VmHWM)
  void Sample(pid_t pid) {
    privateKiB = std::max(privateKiB, ProcField(pid, "smaps_rollup", "Private_Clean:") +
                                          ProcField(pid, "smaps_rollup", "Private_Dirty:"));
    anonymousKiB = std::max(anonymousKiB, ProcField(pid, "smaps_rollup", "Anonymous:"));
    residentKiB = std::max(residentKiB, ProcField(pid, "status", "VmHWM:"));
  }
};

// Processor time and wake-ups of an idle program over `seconds`.
struct Idle {
  double cpuPercent = 0;
  double wakeupsPerSecond = 0;
};
Idle MeasureIdle(Session& s, double seconds) {
  auto cpuNs = [&] {
    std::ifstream in("/proc/" + std::to_string(s.pid()) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
  };
  auto switches = [&] {
    return ProcField(s.pid(), "status", "voluntary_ctxt_switches:") +
           ProcField(s.pid(), "status", "nonvoluntary_ctxt_switches:");
  };
  s.Settle(300);
  const double cpu0 = cpuNs();
  const double sw0 = switches();
  const auto start = Clock::now();
  while (Since(start, Clock::now()) < seconds) s.Pump(50);
  const double elapsed = Since(start, Clock::now());
  return {(cpuNs() - cpu0) / 1e9 / elapsed * 100, (switches() - sw0) / elapsed};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string DosName(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "/" + path;
}

// The programs and how each shows that it has reached a state.
struct Program {
  std::vector<std::string> argv;
  std::string firstScreen;  // shown once the first screen is complete
  std::string endKey, atEnd, homeKey, atHome, pgdn;
};

Program Drk(const std::string& drk, const std::string& file) {
  return {{drk, DosName(file)}, "L: 00001", "\x1b[F", "L: *END*", "\x1b[H", "L: 00001", "\x1b[6~"};
}
Program Less(const std::string& file, std::vector<std::string> options = {}) {
  std::vector<std::string> argv{"less"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(file);
  return {argv, "", "G", "(END)", "g", "", "\x1b[6~"};
}

// Waits for the first complete screen; the seconds from the start.
std::optional<double> FirstScreen(Session& s, const Program& p) {
  if (!p.firstScreen.empty() && !s.WaitFor(p.firstScreen)) return std::nullopt;
  return Since(s.started(), s.Settle(200));
}

// The key that goes to the end, until the screen shows it; the best of `rounds` seconds.
std::optional<double> TimeEnd(const Program& p, int rounds) {
  Session s(p.argv);
  if (!FirstScreen(s, p)) return std::nullopt;
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    s.Send(p.endKey);
    const auto shown = s.WaitFor(p.atEnd, 120);
    if (!shown) return std::nullopt;
    best = std::min(best, Since(start, *shown));
    s.Settle(100);
    if (i + 1 < rounds) {
      s.Send(p.homeKey);
      if (!p.atHome.empty()) s.WaitFor(p.atHome);
      s.Settle(100);
    }
  }
  return best;
}

double TimeCommand(const std::vector<std::string>& argv, int rounds) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    best = std::min(best, Since(start, Clock::now()));
  }
  return best;
}

struct Paging {
  double ms = 0;
  double bytes = 0;
};
// PgDn `pages` times; the median time from the key to the last byte of the screen update
// (complete once the terminal has been quiet for 50 ms), and the median bytes it took.
std::optional<Paging> TimePgDn(const Program& p, int pages) {
  Session s(p.argv);
  if (!FirstScreen(s, p)) return std::nullopt;
  std::vector<double> ms, bytes;
  for (int i = 0; i < pages; ++i) {
    const size_t before = s.bytes();
    const auto start = Clock::now();
    s.Send(p.pgdn);
    const auto last = s.Settle(50);
    if (s.bytes() == before) continue;
    ms.push_back(Since(start, last) * 1000);
    bytes.push_back(static_cast<double>(s.bytes() - before));
  }
  if (ms.empty()) return std::nullopt;
  return Paging{Median(ms), Median(bytes)};
}

// Peak private and resident memory after the first screen, End and Home.
std::optional<Memory> MeasureMemory(const Program& p) {
  Session s(p.argv);
  if (!FirstScreen(s, p)) return std::nullopt;
  Memory m;
  m.Sample(s.pid());
  s.Send(p.endKey);
  if (!s.WaitFor(p.atEnd, 120)) return std::nullopt;
  s.Settle(200);
  m.Sample(s.pid());
  s.Send(p.homeKey);
  if (!p.atHome.empty()) s.WaitFor(p.atHome);
  s.Settle(200);
  m.Sample(s.pid());
  return m;
}

std::optional<double> StartUp(const Program& p, int rounds) {
  std::optional<double> best;
  for (int i = 0; i < rounds; ++i) {
    Session s(p.argv);
    const auto t = FirstScreen(s, p);
    if (!t) return std::nullopt;
    best = std::min(best.value_or(1e9), *t);
  }
  return best;
}

// The search benchmark's seconds, or nothing when it is not there or fails.
std::optional<double> RunSearchBench(const std::string& bench, const std::string& drk,
                                     const std::string& file) {
  if (bench.empty() || access(bench.c_str(), X_OK) != 0) return std::nullopt;
  const std::string command = "'" + bench + "' '" + drk + "' '" + file + "' '" + kMarker + "'";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return std::nullopt;
  double seconds = -1;
  if (std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
  if (pclose(out) != 0 || seconds < 0) return std::nullopt;
  return seconds;
}

// less's search with case ignored, from the pattern's Enter to the match on the screen.
std::optional<double> LessSearch(const std::string& file) {
  Session s({"less", "-i", file});
  if (!FirstScreen(s, Less(file))) return std::nullopt;
  s.Send("/");
  s.Send(std::string(kMarker).substr(0, 6));
  s.Settle(100);
  s.Send(std::string(kMarker).substr(6));
  s.Settle(100);
  const auto start = Clock::now();
  s.Send("\r");
  // The match line is shown at the start of a row (the prompt row begins with the "/").
  const auto shown = s.WaitForRowStart(kMarker, 300);
  if (!shown) return std::nullopt;
  return Since(start, s.Settle(200));
}

// `keys` pressed in turn after the first screen; the best seconds from each key whose `timed`
// is set to the last byte of its screen update (complete once the terminal has been quiet for
// 50 ms).
struct Press {
  std::string bytes;
  bool timed;
};
std::optional<double> TimeKeys(const Program& p, const std::vector<Press>& keys) {
  Session s(p.argv);
  if (!FirstScreen(s, p)) return std::nullopt;
  std::optional<double> best;
  for (const Press& key : keys) {
    const size_t before = s.bytes();
    const auto start = Clock::now();
    s.Send(key.bytes);
    const auto last = s.Settle(50);
    if (!key.timed || s.bytes() == before) continue;
    best = std::min(best.value_or(1e9), Since(start, last));
  }
  return best;
}

// The keys that scroll a window sideways or bring it home, each pressed `rounds` times where
// it changes what the window shows.
std::vector<Press> SidewaysKeys(const std::string& key, int rounds) {
  const std::string right = "\x1b[C", left = "\x1b[D", home = "\x1b[H", tab = "\t",
                    backTab = "\x1b[Z";
  std::vector<Press> keys;
  for (int i = 0; i < rounds; ++i) {
    if (key == right) keys.push_back({right, true});
    if (key == left) keys.insert(keys.end(), {{right, false}, {left, true}});
    if (key == home) keys.insert(keys.end(), {{right, false}, {home, true}});
    if (key == tab) keys.insert(keys.end(), {{tab, true}, {backTab, false}});
    if (key == backTab) keys.insert(keys.end(), {{tab, false}, {backTab, true}});
  }
  return keys;
}

std::string Figure(std::optional<double> v, const char* format) {
  if (!v) return "failed";
  char text[64];
  std::snprintf(text, sizeof text, format, *v);
  return text;
}
std::string Ratio(std::optional<double> ours, std::optional<double> theirs) {
  if (!ours || !theirs || *theirs <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *ours / *theirs);
  return text;
}

void Row(const std::string& what, const std::string& ours, const std::string& peer,
         const std::string& theirs, const std::string& ratio) {
  std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), ours.c_str(), peer.c_str(),
              theirs.c_str(), ratio.c_str());
  std::fflush(stdout);
}

void Compare(const std::string& what, std::optional<double> ours, const std::string& peer,
             std::optional<double> theirs, const char* format) {
  Row(what, Figure(ours, format), peer, Figure(theirs, format), Ratio(ours, theirs));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: drk_compare DRK SMALL LARGE PAGES [SEARCH_BENCH [HUGE MIDDLE LINE]]\n");
    return 2;
  }
  const std::string drk = argv[1];
  const std::string small = argv[2];
  const std::string large = argv[3];
  const std::string pages = argv[4];
  const std::string searchBench = argc > 5 ? argv[5] : "";

  std::printf("| Measure | DRK | Peer | Peer's figure | DRK / peer |\n");
  std::printf("| --- | ---: | --- | ---: | ---: |\n");
  std::fflush(stdout);  // before any fork, so that no child writes the buffer again

  const auto drkEnd = TimeEnd(Drk(drk, large), 5);
  Compare("End to \"*END*\", 1 GiB (s)", drkEnd, "`wc -l`", TimeCommand({"wc", "-l", large}, 5),
          "%.3f");
  Compare("", drkEnd, "less -M, G to (END) with the line count", TimeEnd(Less(large, {"-M"}), 1),
          "%.3f");

  const std::string huge = argc > 6 ? argv[6] : "";
  const std::string middle = argc > 7 ? argv[7] : "";
  const std::string line = argc > 8 ? argv[8] : "";
  auto ms = [](std::optional<double> seconds) {
    return seconds ? std::optional<double>(*seconds * 1000) : std::nullopt;
  };
  const auto catLarge = TimeCommand({"cat", large}, 5);
  Compare("", drkEnd, "`cat` (the read limit)", catLarge, "%.3f");
  if (!huge.empty()) {
    const auto drkHugeEnd = TimeEnd(Drk(drk, huge), 3);
    Compare("End to \"*END*\", 4 GiB (s)", drkHugeEnd, "`wc -l`",
            TimeCommand({"wc", "-l", huge}, 3), "%.3f");
    Compare("", drkHugeEnd, "`cat` (the read limit)", TimeCommand({"cat", huge}, 3), "%.3f");
  }

  // The search to the match on the last line, from Enter to the match highlighted, against
  // the peers' first match with case ignored and the plain read of the same bytes.
  std::vector<std::pair<std::string, std::string>> searched{{"1 MiB", small}, {"1 GiB", large}};
  if (!huge.empty()) searched.emplace_back("4 GiB", huge);
  for (const auto& [name, file] : searched) {
    const auto search = RunSearchBench(searchBench, drk, file);
    const std::string what = "Search to the last line's match, " + name + " (ms)";
    if (!search) {
      Row(what, "not measured: no search benchmark", "-", "-", "-");
      continue;
    }
    Compare(what, ms(search), "`rg -i -F -m1`",
            ms(TimeCommand({"rg", "-i", "-F", "-m1", kMarker, file}, 5)), "%.1f");
    Compare("", ms(search), "`ugrep -i -F -m1`",
            ms(TimeCommand({"ugrep", "-i", "-F", "-m1", kMarker, file}, 5)), "%.1f");
    Compare("", ms(search), "`cat` (the read limit)", ms(TimeCommand({"cat", file}, 5)), "%.1f");
    if (file == large) {
      Compare("", ms(search), "`grep -F -i`",
              ms(TimeCommand({"grep", "-F", "-i", kMarker, large}, 3)), "%.1f");
      Compare("", ms(search), "less -i, /", ms(LessSearch(large)), "%.1f");
    }
  }
  if (!middle.empty() && !searchBench.empty()) {
    // The same search again after End: nothing follows the match, so the search reads on to the
    // end and then from the start to the match once more, and the window goes back to it.
    const std::string command =
        "'" + searchBench + "' wrap '" + drk + "' '" + middle + "' '" + kMarker + "'";
    std::optional<double> wrap;
    if (FILE* out = popen(command.c_str(), "r")) {
      double seconds = -1;
      if (std::fscanf(out, "%lf", &seconds) == 1 && seconds >= 0) wrap = seconds;
      if (pclose(out) != 0) wrap.reset();
    }
    const auto rgMiddle = TimeCommand({"rg", "-i", "-F", "-m1", kMarker, middle}, 5);
    Compare("Search that wraps back to the match in the middle, 1 GiB (ms)", ms(wrap),
            "`rg -i -F -m1` to the same match", ms(rgMiddle), "%.1f");
    Compare("", ms(wrap), "`rg -i -F` over the whole file",
            ms(TimeCommand({"rg", "-i", "-F", kMarker, middle}, 5)), "%.1f");
  }
  // Shift+F3 and Ctrl+G have no peer here: their own benchmarks time them against the forward
  // search and End in the same run.
  Row("Shift+F3 (search backwards), Ctrl+G (go to line)",
      "not here: `bench/search.sh`, `bench/run.sh`", "-", "-", "-");

  const auto drkPage = TimePgDn(Drk(drk, pages), 60);
  const auto lessPage = TimePgDn(Less(pages), 60);
  auto pageMs = [](const std::optional<Paging>& p) {
    return p ? std::optional<double>(p->ms) : std::nullopt;
  };
  auto pageBytes = [](const std::optional<Paging>& p) {
    return p ? std::optional<double>(p->bytes) : std::nullopt;
  };
  Compare("PgDn to the complete screen (ms)", pageMs(drkPage), "less", pageMs(lessPage), "%.2f");
  Compare("Bytes to the terminal per PgDn", pageBytes(drkPage), "less", pageBytes(lessPage),
          "%.0f");

  std::vector<std::pair<std::string, std::string>> measured{{"1 MiB", small}, {"1 GiB", large}};
  if (!huge.empty()) measured.emplace_back("4 GiB", huge);
  for (const auto& [name, file] : measured) {
    const auto ours = MeasureMemory(Drk(drk, file));
    const auto theirs = MeasureMemory(Less(file));
    auto priv = [](const std::optional<Memory>& m) {
      return m ? std::optional<double>(m->privateKiB) : std::nullopt;
    };
    auto res = [](const std::optional<Memory>& m) {
      return m ? std::optional<double>(m->residentKiB) : std::nullopt;
    };
    auto anon = [](const std::optional<Memory>& m) {
      return m ? std::optional<double>(m->anonymousKiB) : std::nullopt;
    };
    Compare(std::string("Peak private memory after End and Home, ") + name + " (KiB)", priv(ours),
            "less", priv(theirs), "%.0f");
    Compare(std::string("Peak anonymous memory after End and Home, ") + name + " (KiB)", anon(ours),
            "less", anon(theirs), "%.0f");
    Compare(std::string("Peak resident size after End and Home, ") + name + " (KiB)", res(ours),
            "less", res(theirs), "%.0f");
  }

  Idle drkIdle, lessIdle;
  {
    Session s(Drk(drk, small).argv);
    FirstScreen(s, Drk(drk, small));
    drkIdle = MeasureIdle(s, 3);
  }
  {
    Session s(Less(small).argv);
    FirstScreen(s, Less(small));
    lessIdle = MeasureIdle(s, 3);
  }
  Compare("Idle wake-ups per second", drkIdle.wakeupsPerSecond, "less", lessIdle.wakeupsPerSecond,
          "%.1f");
  Compare("Idle processor use (% of one core)", drkIdle.cpuPercent, "less", lessIdle.cpuPercent,
          "%.3f");

  if (!line.empty()) {
    // A key on a window over one line of 1 GiB against the same key on the 1 GiB text file.
    Program onLine = Drk(drk, line);
    onLine.firstScreen = "L: *END*";  // the one line reaches the end of the data
    const std::pair<const char*, const char*> keys[] = {{"Right", "\x1b[C"},
                                                        {"Left", "\x1b[D"},
                                                        {"Tab", "\t"},
                                                        {"Shift+Tab", "\x1b[Z"},
                                                        {"Home", "\x1b[H"}};
    for (const auto& [name, bytes] : keys) {
      Compare(std::string(name) + " on one line of 1 GiB (ms)",
              ms(TimeKeys(onLine, SidewaysKeys(bytes, 5))), "DRK on the 1 GiB text file",
              ms(TimeKeys(Drk(drk, large), SidewaysKeys(bytes, 5))), "%.2f");
    }
  }

  Compare("Start-up to the first complete screen, 1 MiB (ms)", ms(StartUp(Drk(drk, small), 5)),
          "less", ms(StartUp(Less(small), 5)), "%.1f");
  return 0;
}
