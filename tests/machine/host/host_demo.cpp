// A small program on the host machine for the terminal tests: it draws frames and text in
// several attributes, then reports every key pair and every mouse button change, on the screen
// and as lines of a log file, until it reads 'q'.
//
//   host_demo LOG            draw, report, end at 'q'
//   host_demo LOG usage      only the calls of a usage run: the text, then the cursor shown
//   host_demo LOG throw      draw, then end by an exception nobody catches
//   host_demo LOG overflow   draw, then end by a stack overflow
//   host_demo LOG job ...    run as a job of a shell: in a process group of its own, in the
//                            foreground, under a parent that waits (so that stop signals
//                            stop it); the rest of the arguments as above
//   host_demo LOG held SECS  once a button is pressed, wait for its release like the quit
//                            does (mouse state alone) for at most SECS seconds, then log the
//                            calls and the processor time used
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "machine/host/host_machine.h"
#include "screen/video.h"

namespace {

void DrawFrame(drk::Screen& screen, int top, int left, int bottom, int right, int attr,
               const char* corners, char horizontal, char vertical) {
  std::string line(static_cast<size_t>(right - left + 1), horizontal);
  line.front() = corners[0];
  line.back() = corners[1];
  screen.PrintAt(line, top, left, attr);
  line.assign(line.size(), ' ');
  line.front() = line.back() = vertical;
  for (int row = top + 1; row < bottom; ++row) screen.PrintAt(line, row, left, attr);
  line.assign(line.size(), horizontal);
  line.front() = corners[2];
  line.back() = corners[3];
  screen.PrintAt(line, bottom, left, attr);
}

void DrawScreen(drk::Screen& screen) {
  screen.ClearScreen(-1);
  screen.PrintAt(std::string(80, ' '), 1, 1, 0x1F);
  screen.PrintAt("Host terminal test", 1, 3, 0x1F);
  DrawFrame(screen, 3, 2, 8, 40, 0x1E, "\xC9\xBB\xC8\xBC", '\xCD', '\xBA');
  screen.PrintAt("Yellow on blue", 4, 4, 0x1E);
  screen.PrintAt("Black on grey", 5, 4, 0x70);
  screen.PrintAt("White on red", 6, 4, 0x4F);
  screen.PrintAt(std::string("Glyphs: \x1B\x01\x1A\x7F\xB0\xDB\x81", 15), 7, 4, 0x0A);
  DrawFrame(screen, 3, 45, 8, 78, 0x07, "\xDA\xBF\xC0\xD9", '\xC4', '\xB3');
  screen.PrintAt("Bright cyan on black", 5, 47, 0x0B);
  screen.PrintAt("Keys:", 12, 2, 0x07);
  screen.PrintAt("Mouse:", 13, 2, 0x07);
}

void Report(drk::Screen& screen, FILE* log, int row, const char* text) {
  std::fprintf(log, "%s\n", text);
  std::fflush(log);
  screen.PrintAt(std::string(60, ' '), row, 9, 0x07);
  screen.PrintAt(text, row, 9, 0x0E);
}

// The terminal's environment, read once as program entry does.
drk::TerminalEnvironment ReadTerminalEnvironment() {
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  return {variable("TERM"), variable("COLORTERM"), variable("LC_ALL"), variable("LC_CTYPE"),
          variable("LANG"), variable("STY"),       variable("TMUX")};
}

long CpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// The wait for a button's release at the quit: a loop on the mouse state alone.
int Held(drk::Machine& machine, FILE* log, double seconds) {
  using Clock = std::chrono::steady_clock;
  drk::Screen screen(machine.video());
  DrawScreen(screen);
  drk::MouseDriver& mouse = machine.mouse();
  mouse.Reset();
  std::fprintf(log, "ready\n");
  std::fflush(log);
  while (mouse.State().buttons == 0) machine.keyboard().KeyWaiting();
  std::fprintf(log, "pressed\n");
  std::fflush(log);
  const long cpuStart = CpuMicroseconds();
  const Clock::time_point start = Clock::now();
  long calls = 0;
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds &&
         mouse.State().buttons != 0) {
    ++calls;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = (CpuMicroseconds() - cpuStart) / 1e6;
  std::fprintf(log, "held calls %ld seconds %.3f cpu_percent %.2f\n", calls, wall,
               100.0 * cpu / wall);
  return 0;
}

// Never ends by itself: each call takes another kilobyte of stack.
int Overflow(int depth) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return Overflow(depth + 1) + pad[0];
}

// Forks the job; the parent, like a shell, waits for its end (not for its stops) and ends the
// same way. Returns in the job.
void RunAsJob() {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    return;
  }
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[2], "job") == 0) {
    RunAsJob();
    for (int i = 2; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: host_demo LOG [job] [usage | throw | overflow | held SECS]\n");
    return 2;
  }
  FILE* log = std::fopen(argv[1], "w");
  if (!log) return 2;
  try {
    drk::HostMachine machine("", ReadTerminalEnvironment(), "");
    if (argc >= 3 && std::strcmp(argv[2], "usage") == 0) {
      static constexpr uint8_t kText[] = {'u', 's', 'a', 'g', 'e', '\r', '\n'};
      machine.dos().Write(1, kText);
      drk::Screen(machine.video()).SetCursorVisible(1);
      return 0;
    }
    if (argc >= 4 && std::strcmp(argv[2], "held") == 0) {
      return Held(machine, log, std::atof(argv[3]));
    }
    drk::Screen screen(machine.video());
    DrawScreen(screen);
    screen.SetCursorPosition(12, 9);
    if (argc >= 3 && std::strcmp(argv[2], "throw") == 0) {
      machine.keyboard().KeyWaiting();  // shows the screen
      throw std::runtime_error("nobody catches this");
    }
    if (argc >= 3 && std::strcmp(argv[2], "overflow") == 0) {
      machine.keyboard().KeyWaiting();
      return Overflow(0);
    }
    drk::MouseDriver& mouse = machine.mouse();
    const bool hasMouse = mouse.VectorSegment() != 0 && mouse.Reset() == 0xFFFF;
    mouse.SetTextPointer(0x77FF, 0x7700);
    mouse.ShowPointer();
    std::fprintf(log, "ready mouse %d\n", hasMouse ? 1 : 0);
    std::fflush(log);
    uint16_t buttons = 0;
    char text[64];
    for (;;) {
      if (machine.keyboard().KeyWaiting()) {
        const drk::KeyPair key = machine.keyboard().ReadKey();
        std::snprintf(text, sizeof text, "key %02X %02X", key.character, key.scan);
        mouse.HidePointer();
        Report(screen, log, 12, text);
        mouse.ShowPointer();
        if (key.character == 'q') break;
      }
      const drk::MouseReport state = mouse.State();
      if (state.buttons != buttons) {
        buttons = state.buttons;
        std::snprintf(text, sizeof text, "mouse %u col %u row %u", buttons, state.x / 8 + 1,
                      state.y / 8 + 1);
        mouse.HidePointer();
        Report(screen, log, 13, text);
        mouse.ShowPointer();
      }
    }
    mouse.HidePointer();
    screen.ClearScreen(-1);
    screen.SetCursorVisible(1);
    std::fprintf(log, "done\n");
  } catch (const drk::TerminalUnavailable& e) {
    std::fprintf(stderr, "host_demo: %s\n", e.what());
  } catch (const drk::RunEndedAtTerminal&) {
    std::fprintf(log, "ended at the terminal\n");
  }
  std::fclose(log);
  return 0;
}
