// Timed runs of the search on a large file whose only matches are its first and last lines:
//   search_bench make FILE BYTES   writes the line "Dorsik start marker", lines of words, then
//                                  the line "Dorsik end marker"
//   search_bench time FILE [DRK]   for each kind of pattern (plain, with "?", starting with "?"):
//                                  FindInFile alone on the host's files, `grep -F -i -b -o -m1`
//                                  for the text of the match, and with DRK (the program) the time
//                                  from Enter in its search field to the match highlighted on a
//                                  real pseudo-terminal. Each figure is the best of five runs.
// grep runs in the environment's locale and in the C locale, where it is often much faster.
// First the search backwards (Shift+F3) from the end to the first line, alone against the
// forward search to the last line, and from Enter to the match shown against the forward one.
// Lines of the output, one figure each (seconds, or a ratio), the pattern's kind last:
//   find_in_file_backward_seconds 0.1234 plain
//   find_in_file_backward_vs_forward 1.01 plain
//   enter_to_previous_match_seconds 0.2500 plain
//   enter_to_previous_match_vs_enter_to_match 1.05 plain
//   find_in_file_seconds 0.1234 plain
//   grep_seconds 1.1000 plain
//   grep_c_locale_seconds 0.3600 plain
//   find_in_file_vs_grep 0.11 plain
//   find_in_file_vs_grep_c_locale 0.34 plain
//   enter_to_match_seconds 0.2000 plain
//   enter_to_match_vs_grep 0.18 plain
//   enter_to_match_vs_grep_c_locale 0.56 plain
//   search_bench DRK FILE PATTERN  the best of three times from Enter to PATTERN's match shown,
//                                  alone on its line, for bench/compare.sh's table
//   search_bench wrap DRK FILE PATTERN  the same for a search that wraps back: PATTERN's one
//                                  match is found, End pressed, and the time taken from the Enter
//                                  of the same search again, which finds nothing after the match
//                                  and reaches it again from the file's start
// Read the file once before (cat FILE >/dev/null), so that every run finds it in the page cache.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dosfile/dosfile.h"
#include "machine/posix/posix_dos.h"
#include "machine/posix/read_ahead_dos.h"
#include "search/find_in_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMarker = "Dorsik end marker";
constexpr const char* kStartMarker = "Dorsik start marker";  // the first line, for Shift+F3

struct Kind {
  const char* name;
  const char* pattern;
};
constexpr Kind kKinds[] = {
    {"plain", "dorsik end marker"},
    {"with_wildcards", "dorsik?end?marker"},
    {"wildcard_first", "?orsik end marker"},
};

double Seconds(Clock::time_point since, Clock::time_point until = Clock::now()) {
  return std::chrono::duration<double>(until - since).count();
}

template <typename Run>
std::optional<double> Best(int times, Run run) {
  std::optional<double> best;
  for (int i = 0; i < times; ++i) {
    const std::optional<double> t = run();
    if (!t) return std::nullopt;
    best = best ? std::min(*best, *t) : *t;
  }
  return best;
}

int Make(const std::string& path, uint64_t bytes) {
  static const char* const kWords[] = {
      "the",   "quick", "brown",   "fox",    "jumps",  "over",  "lazy",   "dog",    "request",
      "reply", "error", "warning", "server", "client", "value", "record", "during", "started",
      "ended", "while", "table",   "index",  "memory", "disk",  "read",   "write",  "again"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 random(7);
  std::string line;
  out << kStartMarker << "\r\n";
  uint64_t written = 0;
  while (written < bytes) {
    line.clear();
    const int words = 3 + static_cast<int>(random() % 12);
    for (int i = 0; i < words; ++i) {
      if (i > 0) line += ' ';
      line += kWords[random() % std::size(kWords)];
    }
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    written += line.size();
  }
  out << kMarker << "\r\n";
  return out ? 0 : 1;
}

std::optional<double> TimeFindInFile(const std::string& path, const char* pattern) {
  drk::PosixDos host("");
  drk::ReadAheadDos dos(host);  // the host's files as the program has them
  drk::DosFiles files(dos);
  const auto start = Clock::now();
  const int64_t found = drk::FindInFile(files, path, pattern, 1, 4096);
  const double seconds = Seconds(start);
  if (found <= 0) return std::nullopt;
  return seconds;
}

// FindInFileBackward from the end of the file to its first line, as Shift+F3 searches.
std::optional<double> TimeFindBackward(const std::string& path) {
  drk::PosixDos host("");
  drk::ReadAheadDos dos(host);
  drk::DosFiles files(dos);
  const auto start = Clock::now();
  const int64_t found =
      drk::FindInFileBackward(files, path, "dorsik start marker", INT64_MAX, 4096);
  const double seconds = Seconds(start);
  if (found != 1) return std::nullopt;
  return seconds;
}

// grep in the locale of the environment, or with `locale` when one is given.
std::optional<double> TimeGrep(const std::string& path, const char* locale = nullptr) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (locale != nullptr) setenv("LC_ALL", locale, 1);
    execlp("grep", "grep", "-F", "-i", "-b", "-o", "-m1", kMarker, path.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return seconds;
}

// DRK in a pseudo-terminal of 80 x 25 whose output is searched as it comes.
class Terminal {
 public:
  Terminal(const std::string& drk, const std::string& file) {
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("COLORTERM");
      std::string name = "/" + file;
      std::replace(name.begin(), name.end(), '/', '\\');
      name[0] = '/';
      execl(drk.c_str(), drk.c_str(), name.c_str(), nullptr);
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void Send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::exit(1);
    }
  }
  // Reads until `text` has come since the last call, or `ms` have passed; the time it came.
  std::optional<Clock::time_point> WaitFor(const std::string& text, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      Pump(static_cast<int>(left.count()));
    }
    const auto at = Clock::now();
    seen_.erase(0, seen_.find(text) + text.size());
    return at;
  }
  // Reads until the program has been quiet for `ms`.
  void Settle(int ms) {
    while (Pump(ms)) {
    }
    seen_.clear();
  }

 private:
  bool Pump(int ms) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

// From Enter in the search field to the match on the window's top row in the highlight's
// colours (black on light grey), on the terminal.
std::optional<double> TimeEnterToMatch(const std::string& drk, const std::string& path,
                                       const std::string& pattern,
                                       const std::string& shown = kMarker) {
  Terminal t(drk, path);
  if (!t.WaitFor("F3-Search", 5000)) return std::nullopt;
  t.Settle(200);
  t.Send("\x1bOR");  // F3
  if (!t.WaitFor("Enter Your Search Spec", 2000)) return std::nullopt;
  t.Send(pattern);
  t.Settle(150);
  const auto start = Clock::now();
  t.Send("\r");
  const auto highlighted = t.WaitFor("\x1b[30;47m" + shown, 60000);
  if (!highlighted) return std::nullopt;
  t.Send("\x1b");
  return Seconds(start, *highlighted);
}

// From Enter in the search field that Shift+F3 opens on the end page to the first line's match
// highlighted, on the terminal: the search backwards through the whole file and the move back.
std::optional<double> TimeEnterToPreviousMatch(const std::string& drk, const std::string& path) {
  Terminal t(drk, path);
  if (!t.WaitFor("F3-Search", 5000)) return std::nullopt;
  t.Send("\x1b[F");  // End
  if (!t.WaitFor("*END*", 10000)) return std::nullopt;
  t.Settle(200);
  t.Send("\x1b[1;2R");  // Shift+F3
  if (!t.WaitFor("Enter Your Search Spec", 2000)) return std::nullopt;
  t.Send("dorsik start marker");
  t.Settle(150);
  const auto start = Clock::now();
  t.Send("\r");
  const auto highlighted = t.WaitFor(std::string("\x1b[30;47m") + kStartMarker, 60000);
  if (!highlighted) return std::nullopt;
  t.Send("\x1b");
  return Seconds(start, *highlighted);
}

// The search for `pattern` once, End, then the same search again: from that Enter to the match
// highlighted once more.
std::optional<double> TimeWrapBack(const std::string& drk, const std::string& path,
                                   const std::string& pattern) {
  Terminal t(drk, path);
  if (!t.WaitFor("F3-Search", 5000)) return std::nullopt;
  t.Settle(200);
  t.Send("\x1bOR");
  if (!t.WaitFor("Enter Your Search Spec", 2000)) return std::nullopt;
  t.Send(pattern + "\r");
  if (!t.WaitFor("\x1b[30;47m" + pattern, 60000)) return std::nullopt;
  t.Settle(200);
  t.Send("\x1b[F");  // End; the counter's cells that change may come apart, so no text is awaited
  t.Settle(1000);
  t.Send("\x1bOR");
  // The prompt comes back over blanks, which the terminal is not sent again: one word of it.
  if (!t.WaitFor("Escape", 2000)) return std::nullopt;
  t.Settle(150);
  const auto start = Clock::now();
  t.Send("\r");  // the field opens with the last search's text
  const auto highlighted = t.WaitFor("\x1b[30;47m" + pattern, 60000);
  if (!highlighted) return std::nullopt;
  t.Send("\x1b");
  return Seconds(start, *highlighted);
}

void Print(const char* what, std::optional<double> value, const char* kind) {
  if (value) {
    std::printf("%s %.4f %s\n", what, *value, kind);
  } else {
    std::printf("%s failed %s\n", what, kind);
  }
  std::fflush(stdout);
}

void PrintRatio(const char* what, std::optional<double> ours, std::optional<double> grep,
                const char* kind) {
  if (ours && grep && *grep > 0) {
    std::printf("%s %.2f %s\n", what, *ours / *grep, kind);
  } else {
    std::printf("%s - %s\n", what, kind);
  }
  std::fflush(stdout);
}

int Time(const std::string& path, const std::string& drk) {
  // The search backwards through the whole file against the forward search through it.
  const auto forward = Best(5, [&] { return TimeFindInFile(path, kKinds[0].pattern); });
  const auto backward = Best(5, [&] { return TimeFindBackward(path); });
  Print("find_in_file_backward_seconds", backward, "plain");
  PrintRatio("find_in_file_backward_vs_forward", backward, forward, "plain");
  if (!drk.empty()) {
    const auto enter = Best(5, [&] { return TimeEnterToMatch(drk, path, kKinds[0].pattern); });
    const auto back = Best(5, [&] { return TimeEnterToPreviousMatch(drk, path); });
    Print("enter_to_previous_match_seconds", back, "plain");
    PrintRatio("enter_to_previous_match_vs_enter_to_match", back, enter, "plain");
  }
  for (const Kind& kind : kKinds) {
    const auto find = Best(5, [&] { return TimeFindInFile(path, kind.pattern); });
    const auto grep = Best(5, [&] { return TimeGrep(path); });
    const auto grepC = Best(5, [&] { return TimeGrep(path, "C"); });
    Print("find_in_file_seconds", find, kind.name);
    Print("grep_seconds", grep, kind.name);
    Print("grep_c_locale_seconds", grepC, kind.name);
    PrintRatio("find_in_file_vs_grep", find, grep, kind.name);
    PrintRatio("find_in_file_vs_grep_c_locale", find, grepC, kind.name);
    if (drk.empty()) continue;
    const auto enter = Best(5, [&] { return TimeEnterToMatch(drk, path, kind.pattern); });
    Print("enter_to_match_seconds", enter, kind.name);
    PrintRatio("enter_to_match_vs_grep", enter, grep, kind.name);
    PrintRatio("enter_to_match_vs_grep_c_locale", enter, grepC, kind.name);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_resident_kib %ld find_in_file\n", usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (mode == "time" && (argc == 3 || argc == 4)) return Time(argv[2], argc == 4 ? argv[3] : "");
  if (mode == "wrap" && argc == 5) {
    const auto wrap = Best(3, [&] { return TimeWrapBack(argv[2], argv[3], argv[4]); });
    if (!wrap) return 1;
    std::printf("%.4f\n", *wrap);
    return 0;
  }
  if (argc == 4 && mode != "make") {
    const auto enter =
        Best(3, [&] { return TimeEnterToMatch(argv[1], argv[2], argv[3], argv[3]); });
    if (!enter) return 1;
    std::printf("%.4f\n", *enter);
    return 0;
  }
  std::fprintf(
      stderr,
      "usage: search_bench make FILE BYTES | time FILE [DRK] | DRK FILE PATTERN | wrap DRK "
      "FILE PATTERN\n");
  return 2;
}
