// The soak: the real drk in a real pseudo-terminal on a large file of text, binary bytes and
// terminal commands, driven by thousands of seeded random keys in every encoding terminals
// use, typed text, pastes, partial and garbled escape sequences, and mouse reports of every
// button, motion, wheel and presses beyond the screen, while the terminal changes size now and
// then. After every burst a known key must give a known screen (the program is alive and
// answering, the screen layout whole); at the end the resident memory is what it was once the
// program had met every kind of input, the terminal is restored, and the file's bytes and
// modification time are unchanged. Where the tests run as root, the viewer runs as
// nobody, who may read the file but not write it.
//
// SOAK_SECONDS sets the length (default 15 s; a long soak is SOAK_SECONDS=60). SOAK_SEED picks
// the input (default 1, so that the test command makes the same run every time; "random" for a
// new seed); the seed is printed at the start and with every failure, and replays the run. The
// generator never produces what legitimately ends the run: a press on "Esc-Exit", a lone Esc while
// Esc leaves at once or the terminal is too small, a "y" that would answer the exit question. Where
// Esc asks before it leaves (the soak finds out at the start), Esc and the right button are
// followed by the "n" that answers the question, and every burst ends by closing whatever dialog it
// left open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "hostile/viewer_session.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kFirstLine[] = "first line of the soak file";
constexpr char kLastLine[] = "last line of the soak file";

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// About 12 MB: numbered text lines with tabs, CRs, NULs and lone LFs, lines of terminal
// commands (clear screen, colours, a title, leaving the alternate screen, a status query, a
// bell, an eight-bit CSI), lines of tens of kilobytes, and blocks of random bytes.
std::string SoakFile(std::mt19937_64& rng) {
  std::string file = std::string(kFirstLine) + "\r\n";
  for (int i = 2; file.size() < 12'000'000; ++i) {
    const int kind = static_cast<int>(rng() % 1000);
    if (kind < 5) {
      file +=
          "\x1b[2J\x1b[31;1mred\x1b[0m\x1b]0;title\x07\x1b[?1049l\x1b[5n\a\x9b"
          "2J\r\n";
    } else if (kind < 7) {
      file += std::string(20'000 + rng() % 80'000, static_cast<char>('a' + i % 26)) + "\n";
    } else if (kind < 8) {
      for (int b = 0; b < 65536; ++b) file += static_cast<char>(rng());
      file += "\r\n";
    } else {
      file += "line " + std::to_string(i) + (kind % 3 == 0 ? "\tcol\t" : " ") +
              std::string(rng() % 90, static_cast<char>(' ' + i % 90)) +
              (kind % 17 == 0 ? std::string(1, '\0') : "") + (kind % 5 == 0 ? "\n" : "\r\n");
    }
  }
  return file + std::string(kLastLine) + "\r\n";
}

// Random input that a user, a terminal or line noise might send, built so that it never ends
// the run.
class InputGenerator {
 public:
  InputGenerator(uint64_t seed, bool exitQuestion) : rng_(seed), exitQuestion_(exitQuestion) {}

  // One piece of input; `pauseMs` is how long to wait after it.
  std::string Next(int& pauseMs) {
    pauseMs = 0;
    const int pick = Below(100);
    if (pick < 30) return MotionKey();
    if (pick < 37) return Pick({"\t", "\x1b[Z"});
    if (pick < 43) return DialogKey();
    if (pick < 52) return Text(1 + Below(10));
    if (pick < 55) return "\r";
    if (pick < 57) return Pick({"\x7f", "\x08"});
    if (pick < 73) return MouseReport();
    if (pick < 81) {
      pauseMs = 55 + Below(40);  // the decoder's wait for the rest of it runs out
      return Garble();
    }
    if (pick < 85) {
      pauseMs = 10 + Below(110);
      return "";
    }
    if (pick < 87) return Text(100 + Below(300));  // a paste: more than the keyboard holds
    if (pick < 90) return ControlKey();
    if (pick < 92) return Pick({"\xc3\xbc", "\xe2\x95\x94", "\xe2\x82\xac", "\xc3\xa3", "\xff"});
    // The right button and Esc open the exit question where there is one; the soak answers.
    if (pick < 96) return "\x1b[<2;" + Cell() + "M\x1b[<2;" + Cell() + "m";
    if (pick < 98 && exitQuestion_) return "\x1b";
    return "n";
  }

  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

 private:
  const char* Pick(std::initializer_list<const char*> options) {
    return *(options.begin() + Below(static_cast<int>(options.size())));
  }

  // The motion keys and their neighbours in the forms of xterm, the Linux console, rxvt and
  // the keypad, some with Shift, Ctrl or Alt.
  std::string MotionKey() {
    static const char* const kKeys[] = {
        "\x1b[A",  "\x1b[B",  "\x1b[C",    "\x1b[D",    "\x1bOA",    "\x1bOB",   "\x1bOC",
        "\x1bOD",  "\x1b[H",  "\x1b[F",    "\x1bOH",    "\x1bOF",    "\x1b[1~",  "\x1b[4~",
        "\x1b[7~", "\x1b[8~", "\x1b[5~",   "\x1b[6~",   "\x1b[E",    "\x1bOE",   "\x1b[G",
        "\x1bOm",  "\x1bOk",  "\x1b[1;5C", "\x1b[1;2A", "\x1b[6;5~", "\x1b[5^",  "\x1b[a",
        "\x1bOd",  "\x1bO5A", "\x1b[1;3B", "\x1b[2~",   "\x1b[3~",   "\x1b[23~", "\x1b[1;5H"};
    return kKeys[Below(static_cast<int>(std::size(kKeys)))];
  }

  // F1, F3 and F5 in their forms, and other function keys.
  std::string DialogKey() {
    return Pick({"\x1bOP", "\x1b[11~", "\x1b[[A", "\x1bOR", "\x1b[13~", "\x1b[[C", "\x1b[15~",
                 "\x1b[[E", "\x1b[1;2P", "\x1b[17~", "\x1b[24~"});
  }

  // Printable characters, but never "y" or "Y", which would answer the exit question.
  std::string Text(int length) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxzABCDEFGHIJKLMNOPQRSTUVWXZ0123456789 "
        ".,;:-_?*/\\'\"#%&()[]{}<>=+!@";
    std::string text;
    for (int i = 0; i < length; ++i) text += kAlphabet[Below(sizeof kAlphabet - 1)];
    return text;
  }

  // Ctrl+A to Ctrl+_ as the keyboard sends them, but not Esc (Ctrl+[) and not Ctrl+Z, the
  // terminal's stop key.
  std::string ControlKey() {
    char c;
    do {
      c = static_cast<char>(1 + Below(31));
    } while (c == 0x1b || c == 0x1a);
    return std::string(1, c);
  }

  // A cell as SGR reports give it: mostly on the screen, sometimes beyond it, now and then
  // nonsense; never one where the mouse would be on "Esc-Exit" (the pointer stays at the
  // screen's edge, so a pointer far below the label is on it).
  std::string Cell() {
    for (;;) {
      int col = 1 + Below(80);
      int row = 1 + Below(25);
      const int where = Below(100);
      if (where < 8) {
        col = 1 + Below(400);
        row = 26 + Below(200);
      } else if (where < 12) {
        col = 81 + Below(400);
      } else if (where < 14) {
        col = Below(2) == 0 ? 0 : 99999;
        row = Below(2) == 0 ? 0 : 70000;
      }
      if (std::clamp(row, 1, 25) == 25 && std::clamp(col, 1, 80) <= 8) continue;
      return std::to_string(col) + ";" + std::to_string(row);
    }
  }

  // Left and middle presses, releases, drags, motion, wheel steps, with Shift, Alt and Ctrl
  // bits, in the SGR form and the X10 form; the right button only as Next gives it.
  std::string MouseReport() {
    static const int kCodes[] = {0, 1, 0 | 4, 1 | 8, 0 | 16, 32, 33, 35, 64, 65, 66, 67, 80, 96, 3};
    const int code = kCodes[Below(static_cast<int>(std::size(kCodes)))];
    if (Below(5) == 0) {
      // X10: code, column and row as bytes from 32 on, so the column stops at 223.
      int col = 1 + Below(223);
      const int row = 1 + Below(40);
      if (std::clamp(row, 1, 25) == 25 && col <= 8) col = 9 + Below(70);
      std::string report = "\x1b[M";
      report += static_cast<char>(32 + code);
      report += static_cast<char>(32 + col);
      report += static_cast<char>(32 + row);
      return report;
    }
    const bool release = (code == 0 || code == 1) && Below(2) == 0;
    return "\x1b[<" + std::to_string(code) + ";" + Cell() + (release ? "m" : "M");
  }

  // The start of a sequence, broken off or garbled, that no terminal sends: unfinished CSI and
  // SS3 sequences, mouse reports cut short, control strings without their end, parameter bytes
  // in odd places, UTF-8 cut short. Never an Esc key: no Esc alone, no Esc before a control
  // byte, no code point 27.
  std::string Garble() {
    static const char* const kStarts[] = {"\x1b[",  "\x1bO",  "\x1b]",  "\x1b_",  "\x1b^",
                                          "\x1b[<", "\x1b[M", "\x1b[[", "\x1b[?", "\xe2\x95"};
    std::string text = kStarts[Below(static_cast<int>(std::size(kStarts)))];
    if (text == "\xe2\x95") return text;
    if (text == "\x1b[M") return text + std::string(static_cast<size_t>(Below(3)), '!');
    const int length = Below(14);
    for (int i = 0; i < length; ++i) {
      const int kind = Below(10);
      if (kind < 6) {
        text += static_cast<char>('0' + Below(10));
      } else if (kind < 8) {
        text += ';';
      } else {
        text += static_cast<char>(0x20 + Below(16));  // intermediate bytes
      }
    }
    // Now and then a final byte that makes no key of the system (never M or m after "<",
    // which would be a click somewhere, never u or ~, which can carry code point 27).
    if (Below(3) == 0 && !text.starts_with("\x1b[<")) text += Pick({"q", "x", "}", "|", "@"});
    return text;
  }

  std::mt19937_64 rng_;
  bool exitQuestion_;
};

// Ends the test run with the seed on the screen when nothing moves for a minute (a write to a
// terminal that nobody reads would otherwise wait for ever).
class Watchdog {
 public:
  Watchdog(uint64_t seed, pid_t pid) : seed_(seed), pid_(pid), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Kick() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++kicks_;
    wake_.notify_one();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const int before = kicks_;
      if (wake_.wait_for(lock, std::chrono::seconds(60),
                         [&] { return done_ || kicks_ != before; })) {
        if (done_) return;
        continue;
      }
      std::fprintf(stderr, "soak: no progress for 60 s, seed %llu\n",
                   static_cast<unsigned long long>(seed_));
      ::kill(pid_, SIGKILL);
      std::_Exit(1);
    }
  }

  uint64_t seed_;
  pid_t pid_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int kicks_ = 0;
  bool done_ = false;
  std::thread thread_;
};

struct FileFacts {
  std::string bytes;
  timespec mtime{};
  bool operator==(const FileFacts& other) const {
    return bytes == other.bytes && mtime.tv_sec == other.mtime.tv_sec &&
           mtime.tv_nsec == other.mtime.tv_nsec;
  }
};

FileFacts Facts(const std::string& path) {
  FileFacts facts;
  std::ifstream in(path, std::ios::binary);
  facts.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  struct stat st {};
  ::stat(path.c_str(), &st);
  facts.mtime = st.st_mtim;
  return facts;
}

class Soak : public ::testing::Test {
 protected:
  Soak() {
    // AddressSanitizer keeps freed memory aside for a while; the soak's memory figures are the
    // program's own when it hands memory back at once. A program built without it ignores this.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    asan_ = std::string(inherited != nullptr ? inherited : "") +
            (inherited != nullptr && *inherited != '\0' ? ":" : "") +
            "quarantine_size_mb=0:malloc_context_size=0";
    env_ = kXterm;
    env_.push_back({"ASAN_OPTIONS", asan_.c_str()});
  }

  void StartViewer() {
    session_ = std::make_unique<PtySession>(env_, UnprivilegedViewer({DosField(path_)}));
    ASSERT_TRUE(session_->WaitFor([&] {
      return session_->Row(3).find(kFirstLine) != std::string::npos;
    })) << ScreenText(*session_);
  }

  void Wait(int ms) {
    session_->WaitFor([] { return false; }, ms);
  }

  // Until the program has drawn nothing for a while: it has dealt with all the input it was
  // given (within ten seconds at most).
  void WaitQuiet() {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < limit) {
      if (!session_->Pump(200)) return;
    }
  }

  bool ExitQuestionShown() {
    return session_->Row(5).find("! Warning !") != std::string::npos &&
           session_->Row(24).starts_with("Esc-Cancel");
  }

  // Answers "n" when the exit question comes up within `ms`.
  void AnswerExitQuestion(int ms) {
    if (!session_->WaitFor([&] { return ExitQuestionShown(); }, ms)) return;
    session_->Send("n");
    session_->WaitFor([&] { return !ExitQuestionShown(); });
  }

  // Closes what a burst may have left open: the exit question is answered, any other dialog
  // gets Esc, until the main key line is back.
  void BackToTheWindow() {
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (ExitQuestionShown()) {
        AnswerExitQuestion(0);
        continue;
      }
      if (session_->Row(24).starts_with("Esc-Exit")) return;
      session_->Send("\x1b");
      AnswerExitQuestion(1000);
    }
  }

  // Whether Esc asks before it leaves: sends a lone Esc and sees whether the run ends. When it
  // does, the viewer is started again.
  bool ProbeExitQuestion() {
    session_->Send("\x1b");
    session_->WaitFor([&] { return ProcessState(session_->pid()) == 'Z' || ExitQuestionShown(); });
    if (ExitQuestionShown()) {
      AnswerExitQuestion(0);
      return true;
    }
    const int status = session_->WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(*session_);
    StartViewer();
    return false;
  }

  // Sends `key` until `shown` holds: a dialog that any key closes takes the first.
  bool Answers(const std::string& key, const std::function<bool()>& shown) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      session_->Send(key);
      if (session_->WaitFor(shown, 5000)) return true;
    }
    return false;
  }

  // The program answers: Home shows the start of the file (and scrolls back to its first
  // column), End its end, and the screen's layout is whole around them.
  void ExpectAnswering(const std::string& when) {
    PtySession& s = *session_;
    ASSERT_NE(ProcessState(s.pid()), 'Z') << "the viewer ended " << when;
    WaitQuiet();
    BackToTheWindow();
    ASSERT_TRUE(Answers("\x1b[H",
                        [&] {
                          return LineCounter(s) == "L: 00001" &&
                                 s.Row(3).find(kFirstLine) != std::string::npos &&
                                 s.Row(22).find("C: 00000") != std::string::npos;
                        }))
        << "Home not answered " << when << "\n"
        << ScreenText(s);
    ASSERT_TRUE(Answers("\x1b[F",
                        [&] {
                          return LineCounter(s) == "L: *END*" &&
                                 s.Row(18).find(kLastLine) != std::string::npos;
                        }))
        << "End not answered " << when << "\n"
        << ScreenText(s);
    EXPECT_TRUE(s.altScreen) << when;
    EXPECT_TRUE(s.Row(0).starts_with("╔══")) << when << ": " << s.Row(0);
    EXPECT_TRUE(s.Row(20).starts_with("╚══")) << when << ": " << s.Row(20);
    EXPECT_TRUE(s.Row(24).starts_with("Esc-Exit")) << when << ": " << s.Row(24);
  }

  TempDir dir_;
  std::string path_;
  std::string asan_;
  std::vector<Env> env_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(Soak, RandomInputLeavesTheViewerAnsweringWithFlatMemoryAndTheFileUntouched) {
  const char* seedText = std::getenv("SOAK_SEED");
  const uint64_t seed = seedText != nullptr && std::string(seedText) == "random"
                            ? std::random_device{}()
                            : EnvNumber("SOAK_SEED", 1);
  const uint64_t seconds = EnvNumber("SOAK_SECONDS", 15);
  std::cout << "soak: seed " << seed << ", " << seconds << " s (replay with SOAK_SEED=" << seed
            << " SOAK_SECONDS=" << seconds << ")" << std::endl;
  SCOPED_TRACE("soak seed " + std::to_string(seed));

  std::mt19937_64 fileRng(seed);
  OpenToEveryone(dir_.path().string());
  path_ = dir_.Write("soak.txt", SoakFile(fileRng));
  ::chmod(path_.c_str(), 0644);  // nobody, who views it where the tests run as root, cannot write
  const FileFacts before = Facts(path_);

  StartViewer();
  const bool exitQuestion = ProbeExitQuestion();
  PtySession& s = *session_;
  Watchdog watchdog(seed, s.pid());
  ExpectAnswering("at the start");
  const long startKb = ResidentKb(s.pid());
  constexpr int kWarmUpBursts = 5;
  long warmKb = startKb;

  InputGenerator input(seed, exitQuestion);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  long events = 0;
  int bursts = 0;
  int resizes = 0;
  while (Clock::now() < end && !HasFatalFailure()) {
    const int count = 10 + input.Below(70);
    bool resized = false;
    for (int i = 0; i < count; ++i) {
      if (input.Below(100) < 2) {  // the terminal changes size, smaller or larger
        s.Resize(10 + input.Below(30), 40 + input.Below(80));
        resized = true;
        ++resizes;
      }
      int pauseMs = 0;
      const std::string bytes = input.Next(pauseMs);
      // On a terminal smaller than the screen a lone Esc ends the run at once: the soak sends
      // none until the size is back.
      if (resized && bytes == "\x1b") continue;
      if (!bytes.empty()) s.Send(bytes);
      if (exitQuestion && (bytes == "\x1b" || bytes.starts_with("\x1b[<2;"))) {
        AnswerExitQuestion(2000);
      }
      while (s.Pump(0)) {
      }
      if (pauseMs > 0) Wait(pauseMs);
      ++events;
    }
    s.Send("\x1b[<0;40;12m\x1b[<35;40;12M");  // every button up
    if (resized) s.Resize(25, 80);
    ++bursts;
    // The memory at the start is taken once the program has met every kind of input.
    if (bursts == kWarmUpBursts) warmKb = ResidentKb(s.pid());
    ExpectAnswering("after burst " + std::to_string(bursts));
    watchdog.Kick();
  }
  const long endKb = ResidentKb(s.pid());
  std::cout << "soak: " << bursts << " bursts, " << events << " events, " << resizes
            << " resizes; VmRSS " << startKb << " kB at the start, " << warmKb << " kB after "
            << kWarmUpBursts << " bursts, " << endKb << " kB at the end" << std::endl;
  EXPECT_LE(endKb, warmKb + DRK_SOAK_SLACK_KB) << "the memory grew";

  s.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // "Esc-Exit"
  const int status = s.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(s);
  EXPECT_TRUE(Facts(path_) == before) << "the file changed";
}

}  // namespace
}  // namespace drk::test
