// Timed runs of the viewer engine on a real file, on the scripted machine's video memory:
//   drk_bench make FILE BYTES   writes a text file of lines of 20 to 100 characters
//   drk_bench time FILE         End against `wc -l`, Ctrl+G to the last line and the move from
//                               the end page to a match near the start against End, PgDn and
//                               Up across buffer slides, Home
//   drk_bench rss FILE          opens, goes to the end and back, prints the peak resident size
//   drk_bench utf8 DIR BYTES    PgDn and the search on a UTF-8 text file against the same on a
//                               PC file of the same size, both written to DIR, in one run, and
//                               the search of the UTF-8 file as dorsik reads it
//   drk_bench marks DIR BYTES   PgDn and the search on a coloured file (as git's log with its
//                               patches) with the marks shown against the same file shown as
//                               its bytes, in one run
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "browse/browse_file.h"
#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/input.h"
#include "screen/video.h"
#include "search/find_in_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace drk;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Viewer {
  explicit Viewer(std::string file, bool marks = false) : name(std::move(file)) {
    if (marks) engine.ShowMarks(SchemeMarkupColours(false, 0x17));
    machine.idleTurnLimit = 1 << 30;  // every call begins a turn at the keyboard, which stays empty
    state.TextAttr = 0x17;
    state.TopRow = 4;
    state.LeftCol = 2;
    state.BottomRow = 20;
    state.RightCol = 79;
    state.TabWidth = 8;
    Call(BrowseOpen, 0);
  }
  void Call(uint16_t act, int16_t k) {
    action = act;
    key = k;
    engine.BrowseFile(name, key, action, state, buffer);
  }
  void Press(int16_t k) { Call(BrowseContinue, k); }
  void GoToLine(uint64_t line) {  // Ctrl+G's move
    state.TargetLine = line;
    Call(BrowseContinue, 0);
  }
  void GoTo(uint64_t offset) {  // a match's move
    state.TargetOffset = offset;
    Call(BrowseContinue, 0);
  }
  ~Viewer() { Call(BrowseClose, 0); }

  std::string name;
  ScriptedMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};
  DosFiles files{machine.dos()};
  BrowseEngine engine{machine, screen, input, files};
  BrowseState state;
  ViewBuffer buffer{};
  int16_t key = 0;
  uint16_t action = 0;
};

int Make(const std::string& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 rng(7);
  std::string line;
  uint64_t written = 0;
  while (written < bytes) {
    line.assign(20 + rng() % 81, 'a');
    for (char& c : line) c = static_cast<char>(' ' + rng() % 95);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    written += line.size();
  }
  return 0;
}

template <typename Run>
double Best(int times, Run run) {
  double best = 1e9;
  for (int i = 0; i < times; ++i) best = std::min(best, run());
  return best;
}

// Ctrl+G to the file's last line from the first, against End from the first line, interleaved
// so that both see the same machine: the best of five each.
void GoToLastLine(Viewer& v) {
  v.Press(kKeyHome);
  v.Press(kKeyEnd);
  const uint64_t last = static_cast<uint64_t>(-static_cast<int64_t>(v.state.LineNo)) +
                        static_cast<uint64_t>(v.state.BottomRow - v.state.TopRow - 1);
  double endBest = 1e9;
  double goBest = 1e9;
  for (int i = 0; i < 5; ++i) {
    v.Press(kKeyHome);
    auto start = Clock::now();
    v.Press(kKeyEnd);
    endBest = std::min(endBest, Seconds(start));
    v.Press(kKeyHome);
    start = Clock::now();
    v.GoToLine(last);
    goBest = std::min(goBest, Seconds(start));
  }
  std::printf("Ctrl+G last line     %8.3f s   (LineNo %d)\n", goBest, v.state.LineNo);
  std::printf("Ctrl+G / End         %8.2f\n", goBest / endBest);
}

// The move to a match near the file's start from its end page, as Shift+F3's move makes it,
// against End.
void BackToTheStart(Viewer& v) {
  double endBest = 1e9;
  double backBest = 1e9;
  for (int i = 0; i < 5; ++i) {
    v.Press(kKeyHome);
    auto start = Clock::now();
    v.Press(kKeyEnd);
    endBest = std::min(endBest, Seconds(start));
    start = Clock::now();
    v.GoTo(1000);
    backBest = std::min(backBest, Seconds(start));
  }
  std::printf("End page to offset 1000 %5.3f s   (LineNo %d)\n", backBest, v.state.LineNo);
  std::printf("that / End           %8.2f\n", backBest / endBest);
}

int Time(const std::string& path) {
  const std::string wc = "wc -l '" + path + "' >/dev/null";
  const double wcSeconds = Best(5, [&] {
    const auto start = Clock::now();
    if (std::system(wc.c_str()) != 0) std::exit(1);
    return Seconds(start);
  });
  Viewer v(path);
  const double endSeconds = Best(5, [&] {
    v.Press(kKeyHome);
    const auto start = Clock::now();
    v.Press(kKeyEnd);
    return Seconds(start);
  });
  std::printf("End                  %8.3f s   (LineNo %d)\n", endSeconds, v.state.LineNo);
  std::printf("wc -l                %8.3f s\n", wcSeconds);
  std::printf("End / wc -l          %8.2f\n", endSeconds / wcSeconds);
  GoToLastLine(v);
  BackToTheStart(v);

  constexpr int kPresses = 20000;
  v.Press(kKeyHome);
  auto start = Clock::now();
  for (int i = 0; i < kPresses; ++i) v.Press(kKeyPgDn);
  std::printf("PgDn                 %8.2f us each (%d presses, top at %llu)\n",
              Seconds(start) * 1e6 / kPresses, kPresses,
              static_cast<unsigned long long>(v.state.UpperHalfPos));
  start = Clock::now();
  for (int i = 0; i < kPresses; ++i) v.Press(kKeyUp);
  std::printf("Up                   %8.2f us each (%d presses)\n", Seconds(start) * 1e6 / kPresses,
              kPresses);
  v.Press(kKeyHome);
  start = Clock::now();
  for (int i = 0; i < kPresses; ++i) v.Press(kKeyHome);
  std::printf("Home at the top      %8.2f us each\n", Seconds(start) * 1e6 / kPresses);
  return 0;
}

// End alone, interleaved with `wc -l` so that both see the same machine: the best of `rounds`.
int End(const std::string& path, int rounds) {
  const std::string wc = "wc -l '" + path + "' >/dev/null";
  Viewer v(path);
  double endBest = 1e9;
  double wcBest = 1e9;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    if (std::system(wc.c_str()) != 0) return 1;
    wcBest = std::min(wcBest, Seconds(start));
    v.Press(kKeyHome);
    start = Clock::now();
    v.Press(kKeyEnd);
    endBest = std::min(endBest, Seconds(start));
  }
  std::printf("End %.4f s  wc -l %.4f s  ratio %.3f  (LineNo %d)\n", endBest, wcBest,
              endBest / wcBest, v.state.LineNo);
  return 0;
}

// One End from the first page, nothing else: for runs with a cold page cache.
int EndOnce(const std::string& path) {
  Viewer v(path);
  const auto start = Clock::now();
  v.Press(kKeyEnd);
  std::printf("End %.4f s  (LineNo %d)\n", Seconds(start), v.state.LineNo);
  return 0;
}

int Rss(const std::string& path) {
  {
    Viewer v(path);
    v.Press(kKeyEnd);
    for (int i = 0; i < 100; ++i) v.Press(kKeyPgUp);
    v.Press(kKeyHome);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident        %8ld KiB  %s\n", usage.ru_maxrss, path.c_str());
  return 0;
}

// Lines of words, the same for both files but for their letters: the UTF-8 file's words are
// German, Russian and Japanese, the PC file's the same number of bytes of code page 437 text.
// Both end in a line with the only match of the search.
void MakePair(const std::string& utf8Path, const std::string& pcPath, uint64_t bytes) {
  static const char* const kUtf8Words[] = {"Grüße",  "aus",      "Köln", "привет", "мир",
                                           "日本語", "テキスト", "über", "straße", "данные"};
  std::ofstream utf8(utf8Path, std::ios::binary | std::ios::trunc);
  std::ofstream pc(pcPath, std::ios::binary | std::ios::trunc);
  std::mt19937 rng(22);
  std::string line;
  uint64_t written = 0;
  while (written < bytes) {
    line.clear();
    const size_t length = 20 + rng() % 81;
    while (line.size() < length) {
      line += kUtf8Words[rng() % std::size(kUtf8Words)];
      line += ' ';
    }
    line += '\n';
    std::string pcLine = line;
    for (char& c : pcLine) {
      if (static_cast<uint8_t>(c) >= 0x80) c = static_cast<char>(0x80 + rng() % 0x60);
    }
    utf8 << line;
    pc << pcLine;
    written += line.size();
  }
  utf8 << "Köln end marker\n";
  pc << "K\x94ln end marker\n";
}

double PgDnMicroseconds(const std::string& path, int presses, bool marks = false) {
  Viewer v(path, marks);
  const auto start = Clock::now();
  for (int i = 0; i < presses; ++i) v.Press(kKeyPgDn);
  return Seconds(start) * 1e6 / presses;
}

double SearchSeconds(const std::string& path, bool utf8) {
  ScriptedMachine machine;
  DosFiles files(machine.dos());
  return Best(5, [&] {
    const auto start = Clock::now();
    const int64_t found = utf8 ? FindInUtf8File(files, path, U"KÖLN END", 1, 4096)
                               : FindInFile(files, path, "K\x94LN END", 1, 4096);
    if (found <= 0) std::exit(1);
    return Seconds(start);
  });
}

int Utf8AgainstPc(const std::string& dir, uint64_t bytes) {
  const std::string utf8 = dir + "/text-utf8.txt";
  const std::string pc = dir + "/text-pc.txt";
  MakePair(utf8, pc, bytes);
  constexpr int kPresses = 20000;
  const double pgDnUtf8 = Best(3, [&] { return PgDnMicroseconds(utf8, kPresses); });
  const double pgDnPc = Best(3, [&] { return PgDnMicroseconds(pc, kPresses); });
  const double searchUtf8 = SearchSeconds(utf8, true);
  const double searchPc = SearchSeconds(pc, false);
  std::printf("PgDn UTF-8           %8.2f us each\n", pgDnUtf8);
  std::printf("PgDn PC              %8.2f us each\n", pgDnPc);
  std::printf("PgDn UTF-8 / PC      %8.2f\n", pgDnUtf8 / pgDnPc);
  std::printf("search UTF-8         %8.4f s\n", searchUtf8);
  std::printf("search PC            %8.4f s\n", searchPc);
  std::printf("search UTF-8 / PC    %8.2f\n", searchUtf8 / searchPc);
  // dorsik's search of the UTF-8 file, which reads it as it shows, its marks read.
  ScriptedMachine machine;
  DosFiles files(machine.dos());
  LineMarks passed;
  const double searchShown = Best(5, [&] {
    const auto start = Clock::now();
    if (FindInShownText(files, utf8, U"KÖLN END", TextEncoding::kUtf8, 1, 4096, passed) <= 0) {
      std::exit(1);
    }
    return Seconds(start);
  });
  std::printf("search UTF-8 shown   %8.4f s\n", searchShown);
  std::printf("shown / UTF-8        %8.2f\n", searchShown / searchUtf8);
  return 0;
}

// Lines as git's log with patches colours them, with a manual page's bold words among them.
// The file ends in a line with the only match of the search.
void MakeColoured(const std::string& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 rng(25);
  static const char* const kStarts[] = {"\x1b[32m+", "\x1b[31m-", "\x1b[36m@@ ", " ", "\x1b[1m"};
  std::string line;
  uint64_t written = 0;
  while (written < bytes) {
    line = kStarts[rng() % std::size(kStarts)];
    const size_t length = 20 + rng() % 61;
    while (line.size() < length) line += rng() % 8 == 0 ? "N\bNA\bAM\bME\bE " : "word ";
    line += "\x1b[m\n";
    out << line;
    written += line.size();
  }
  out << "the \x1b[1mend\x1b[m marker\n";
}

int MarksAgainstBytes(const std::string& dir, uint64_t bytes) {
  const std::string path = dir + "/text-coloured.txt";
  MakeColoured(path, bytes);
  constexpr int kPresses = 20000;
  const double pgDnMarks = Best(3, [&] { return PgDnMicroseconds(path, kPresses, true); });
  const double pgDnBytes = Best(3, [&] { return PgDnMicroseconds(path, kPresses, false); });
  ScriptedMachine machine;
  DosFiles files(machine.dos());
  LineMarks passed;
  const double searchMarks = Best(5, [&] {
    const auto start = Clock::now();
    if (FindInShownText(files, path, U"END MARKER", TextEncoding::kCp437, 1, 4096, passed) <= 0) {
      std::exit(1);
    }
    return Seconds(start);
  });
  const double searchBytes = Best(5, [&] {
    const auto start = Clock::now();
    if (FindInFile(files, path, "END\x1b[M MARKER", 1, 4096) <= 0) std::exit(1);
    return Seconds(start);
  });
  // The same search on a file without marks, where the shown text is the file's bytes.
  const std::string plainPath = dir + "/text-plain.txt";
  Make(plainPath, bytes);
  const double searchPlain = Best(5, [&] {
    const auto start = Clock::now();
    FindInShownText(files, plainPath, U"END MARKER", TextEncoding::kCp437, 1, 4096, passed);
    return Seconds(start);
  });
  const double searchPlainBytes = Best(5, [&] {
    const auto start = Clock::now();
    FindInFile(files, plainPath, "END MARKER", 1, 4096);
    return Seconds(start);
  });
  std::printf("PgDn with marks      %8.2f us each\n", pgDnMarks);
  std::printf("PgDn as bytes        %8.2f us each\n", pgDnBytes);
  std::printf("PgDn marks / bytes   %8.2f\n", pgDnMarks / pgDnBytes);
  std::printf("search shown text    %8.4f s\n", searchMarks);
  std::printf("search bytes         %8.4f s\n", searchBytes);
  std::printf("search shown / bytes %8.2f\n", searchMarks / searchBytes);
  std::printf("plain file: shown    %8.4f s\n", searchPlain);
  std::printf("plain file: bytes    %8.4f s\n", searchPlainBytes);
  std::printf("plain shown / bytes  %8.2f\n", searchPlain / searchPlainBytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (mode == "time") return Time(argv[2]);
  if (mode == "rss") return Rss(argv[2]);
  if (mode == "utf8" && argc == 4)
    return Utf8AgainstPc(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (mode == "marks" && argc == 4) {
    return MarksAgainstBytes(argv[2], std::strtoull(argv[3], nullptr, 10));
  }
  if (mode == "end-once") return EndOnce(argv[2]);
  if (mode == "end") return End(argv[2], argc > 3 ? std::atoi(argv[3]) : 9);
  std::fprintf(stderr, "usage: drk_bench make FILE BYTES | time FILE | rss FILE\n");
  return 2;
}
