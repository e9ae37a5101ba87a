// A failing drive under the viewer engine: drive not ready, read fault and general failure at
// its open, its reads and seeks in every place they happen, and its close. Whatever fails, the
// window shows the file's own bytes from a real line start with the right line number, up to
// where the data ended, and nothing is recorded for the shell: the engine's reads count a
// failure as the end of the data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browse/harness.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

// Lines of different lengths, so that a chunk read from the wrong place cannot line up with
// the right one by chance.
std::string UnevenLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text +=
        "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 37), '.') + "\r\n";
  }
  return text;
}

constexpr uint8_t kDriveNotReady = 2;
constexpr uint8_t kReadFault = 11;
constexpr uint8_t kGeneralFailure = 12;

// The window as it must be: the top line starts a line of the file and LineNo, whatever its
// sign, is its number; the rows are the file's from there, cut where the buffer's data ends.
void ExpectTrueWindow(EngineHarness& h, const std::string& file, const std::string& what) {
  const LineModel lines(file);
  const uint64_t top = h.TopFilePosition();
  ASSERT_LE(top, file.size()) << what;
  EXPECT_TRUE(top == 0 || file[top - 1] == '\n') << what << ": top at " << top;
  const auto index =
      std::upper_bound(lines.starts.begin(), lines.starts.end(), top) - lines.starts.begin();
  EXPECT_EQ(h.state.LineNo < 0 ? -int64_t{h.state.LineNo} : h.state.LineNo, index) << what;
  uint64_t known = file.size();
  if (h.state.DataEnd != kEndNotInBuffer) {
    known = h.state.UpperHalfPos == 0 ? h.state.DataEnd
                                      : h.state.UpperHalfPos - kViewHalfSize + h.state.DataEnd;
  }
  ASSERT_LE(known, file.size()) << what;
  EXPECT_EQ(
      h.Rows(),
      RenderReference(file.substr(0, known), top, h.Height(), h.Width(), h.state.ColOffset, 8).rows)
      << what;
  EXPECT_EQ(h.files.DosErrorFlag(), 0) << what;
}

struct Place {
  const char* name;
  std::function<void(EngineHarness&, const std::string&)> before;  // gets there without faults
  std::function<void(EngineHarness&, const std::string&)> step;    // the step the fault meets
  bool recovers;  // Home and the same steps again then give what they give without the fault
};

void End(EngineHarness& h, const std::string&) {
  h.Press(kKeyEnd);
}
// Far enough up from the end for the buffer to slide backwards once.
void PagesUp(EngineHarness& h, const std::string&) {
  for (int i = 0; i < 80; ++i) h.Press(kKeyPgUp);
}
void EndThenPagesUp(EngineHarness& h, const std::string& file) {
  End(h, file);
  PagesUp(h, file);
}

// Forward slides read on from where the last read ended; backward slides and the reload at
// Home read elsewhere, so there a failed seek must not let the read take bytes from the wrong
// place.
const Place kPlaces[] = {
    {"the first forward slide", [](EngineHarness&, const std::string&) {}, End, true},
    {"a forward slide deep in the file",
     [](EngineHarness& h, const std::string& file) { h.GoTo(file.size() / 3); }, End, true},
    {"a move to a target", [](EngineHarness&, const std::string&) {},
     [](EngineHarness& h, const std::string& file) { h.GoTo(file.size() * 2 / 3); }, true},
    {"a backward slide from the end", End, PagesUp, true},
    {"a backward slide after another", EndThenPagesUp, PagesUp, true},
    // When the read of the file's start fails, the buffer holds the start with no data, and
    // Home at the top reads nothing: the end of the data stays.
    {"the reload at Home", EndThenPagesUp,
     [](EngineHarness& h, const std::string&) { h.Press(kKeyHome); }, false},
};

TEST(EngineFaults, FailedReadsAndSeeksEndTheDataAtTheRightPlace) {
  const std::string file = UnevenLines(6000);  // about 160 KB: many slides either way
  TempDir dir;
  const std::string path = dir.Write("uneven.txt", file);
  for (const Place& place : kPlaces) {
    for (DosService service : {DosService::Read, DosService::Seek}) {
      for (uint8_t code : {kDriveNotReady, kReadFault, kGeneralFailure}) {
        const std::string what = std::string(place.name) +
                                 (service == DosService::Read ? ", read" : ", seek") +
                                 " fails with " + std::to_string(code);
        EngineHarness h(path);
        h.Open();
        place.before(h, file);
        h.machine.scriptedDos().FailNext(service, code);
        place.step(h, file);
        EXPECT_EQ(h.machine.scriptedDos().criticalErrors, 1) << what;
        ExpectTrueWindow(h, file, what);
        if (!place.recovers) {
          EXPECT_EQ(h.state.LineNo, -1) << what;
          continue;
        }
        EngineHarness clean(path);
        clean.Open();
        place.before(clean, file);
        place.step(clean, file);
        h.Press(kKeyHome);
        place.before(h, file);
        place.step(h, file);
        EXPECT_EQ(h.TopFilePosition(), clean.TopFilePosition()) << what;
        EXPECT_EQ(h.state.LineNo, clean.state.LineNo) << what;
        EXPECT_EQ(h.Rows(), clean.Rows()) << what;
      }
    }
  }
}

// Faults close together, where a read that fails or comes up short meets bytes the engine had
// already passed or counted: when the end is found, when the buffer is placed at it, and when a
// file found longer than its data is read again. The window stays true (where the engine can
// no longer read the line it counted to, it starts again at the file's start).
TEST(EngineFaults, FaultsInARowKeepTheWindowTrue) {
  struct Case {
    const char* name;
    std::function<void(EngineHarness&)> steps;
  };
  const Case cases[] = {
      {"a short read, a failed read and a failed seek at End",
       [](EngineHarness& h) {
         ScriptedDos& dos = h.machine.scriptedDos();
         dos.ShortenNextRead(1000);
         dos.FailNext(DosService::Read, kGeneralFailure);
         dos.FailNext(DosService::Seek, kGeneralFailure);
         h.Press(kKeyEnd);
       }},
      {"a short read at End, then a failed read of a file found longer",
       [](EngineHarness& h) {
         h.machine.scriptedDos().ShortenNextRead(1000);
         h.Press(kKeyEnd);
         h.machine.scriptedDos().FailNext(DosService::Read, kGeneralFailure);
         h.GoTo(h.TopFilePosition() + 2);
       }},
  };
  const std::string file = UnevenLines(6000);
  TempDir dir;
  const std::string path = dir.Write("uneven.txt", file);
  for (const Case& c : cases) {
    EngineHarness h(path);
    h.Open();
    c.steps(h);
    ExpectTrueWindow(h, file, c.name);
    for (int16_t key : {kKeyPgDn, kKeyEnd, kKeyPgUp}) {
      h.Press(key);
      ExpectTrueWindow(h, file, std::string(c.name) + ", then key " + std::to_string(key));
    }
  }
}

// The open: a failing drive at the existence test or at DOS's open is recorded for the shell,
// and leaves nothing to read or close. Either way nothing is drawn and Action stays BrowseOpen,
// so the shell can tell the user why and leave. A failing close is recorded nowhere.
TEST(EngineFaults, OpenAndCloseMeetAFailingDrive) {
  TempDir dir;
  const std::string path = dir.Write("a.txt", UnevenLines(50));
  const struct {
    DosService service;
    uint8_t code;
    int16_t recorded;
  } cases[] = {
      {DosService::FindFirst, kDriveNotReady, 71},  {DosService::FindFirst, kReadFault, 57},
      {DosService::FindFirst, kGeneralFailure, 57}, {DosService::Open, kDriveNotReady, 71},
      {DosService::Open, kReadFault, 57},           {DosService::Open, kGeneralFailure, 57},
  };
  for (const auto& c : cases) {
    EngineHarness h(path);
    h.machine.screen().Fill('#', 0x70);
    h.machine.scriptedDos().FailNext(c.service, c.code);
    h.Open();
    EXPECT_EQ(h.action, BrowseOpen);
    EXPECT_EQ(h.machine.screen().Char(4, 2), '#');
    EXPECT_EQ(h.state.FileHandle, kNoHandle);
    EXPECT_EQ(h.files.DosErrorCode(), c.recorded);
    h.Close();
    EXPECT_EQ(h.machine.scriptedDos().criticalErrors, 1);  // the close touched nothing
  }

  for (uint8_t code : {kDriveNotReady, kReadFault, kGeneralFailure}) {
    EngineHarness h(path);
    h.Open();
    const uint16_t handle = h.state.FileHandle;
    h.machine.scriptedDos().FailNext(DosService::Close, code);
    h.Press(kKeyEsc);
    EXPECT_EQ(h.action, BrowseQuit);
    h.Close();  // the shell's last call: the handle was given up at the failed close
    EXPECT_EQ(h.files.DosErrorFlag(), 0);
    EXPECT_EQ(h.state.FileHandle, handle);
  }
}

}  // namespace
}  // namespace drk::test
