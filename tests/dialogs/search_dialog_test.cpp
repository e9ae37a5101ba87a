#include "dialogs/search_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "machine/scripted/scripted_machine.h"
#include "screen/palette.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

class SearchDialogRun : public ::testing::Test {
 protected:
  SearchDialogRun() {
    int16_t present = 0;
    input.MouseInit(present);
    file = dir.Write("notes.txt", "one two three two\r\nfour\r\n");
  }

  // Runs the dialog on the input the script queues: whether the window must be drawn again, or
  // nothing when the dialog was still waiting for input when the script ran out.
  std::optional<bool> Run(const std::function<void()>& script) {
    machine.Later({});  // the turn of the main loop that opens the dialog
    script();
    try {
      return SearchDialog(ui, files, file, search);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
  void Type(std::string_view text) {
    for (char c : text) machine.LaterKey(static_cast<uint8_t>(c));
  }
  void TypeAndEnter(std::string_view text) {
    Type(text);
    machine.LaterKey(kKeyEnter);
  }
  std::string Field() { return machine.screen().Text(6, 32, 37); }
  std::string Message(int count = 80) { return machine.screen().Text(24, 1, count); }

  ScriptedMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};
  DosFiles files{machine.dos()};
  Palette palette = LoadPalette("COLOR");
  DialogContext ui{screen, input, palette, false};
  SearchState search;
  test::TempDir dir;
  std::string file;
};

TEST_F(SearchDialogRun, AMatchIsLeftForTheShell) {
  const int pointer = machine.pointer().pointerLevel;
  EXPECT_EQ(Run([&] { TypeAndEnter("TWO"); }), false);
  EXPECT_EQ(search.FoundOffset, 5);
  EXPECT_EQ(search.LastFoundOffset, 5);
  EXPECT_EQ(search.SearchSpec, "TWO");
  EXPECT_EQ(search.SearchPattern, "TWO");

  ScriptedVideo& video = machine.screen();
  EXPECT_EQ(video.Text(4, 10, 3), "\xC9\xCD\xCD");  // the double frame of the box
  EXPECT_EQ(video.Text(5, 31, 2), "\xDA\xC4");      // the single frame of the field
  EXPECT_EQ(video.Text(6, 11, 20), " Enter Search Spec: ");
  EXPECT_EQ(Field(), "TWO" + std::string(34, ' '));
  EXPECT_EQ(video.Attr(6, 32), 0x70);
  EXPECT_EQ(video.Attr(9, 72), 0x08);  // the shadow
  EXPECT_EQ(Message(60), std::string(60, ' '));
  EXPECT_EQ(video.Attr(24, 60), 0x1F);
  EXPECT_EQ(machine.pointer().pointerLevel, pointer);  // every hide matched by a show
}

TEST_F(SearchDialogRun, SameTextFindsTheNextAndWrapsOnce) {
  EXPECT_EQ(Run([&] { TypeAndEnter("two"); }), false);
  EXPECT_EQ(search.FoundOffset, 5);
  // The field opens with the last text: Enter alone searches on after the last match.
  EXPECT_EQ(Run([&] { machine.LaterKey(kKeyEnter); }), false);
  EXPECT_EQ(search.FoundOffset, 15);
  EXPECT_EQ(Field(), "two" + std::string(34, ' '));
  // Nothing after 15: the second pass from the start finds the first again.
  EXPECT_EQ(Run([&] { machine.LaterKey(kKeyEnter); }), false);
  EXPECT_EQ(search.FoundOffset, 5);

  // A change of case is a new text: the search starts from the file's start.
  EXPECT_EQ(Run([&] { machine.LaterKey(kKeyEnter); }), false);
  EXPECT_EQ(search.FoundOffset, 15);
  EXPECT_EQ(Run([&] { TypeAndEnter("T"); }), false);  // overtype on the first cell: "Two"
  EXPECT_EQ(search.SearchPattern, "Two");
  EXPECT_EQ(search.FoundOffset, 5);
}

TEST_F(SearchDialogRun, TheOnlyMatchIsFoundAgainInTheSecondPass) {
  file = dir.Write("one.txt", std::string(99, '.') + "needle" + std::string(50, '.'));
  EXPECT_EQ(Run([&] { TypeAndEnter("needle"); }), false);
  EXPECT_EQ(search.FoundOffset, 100);
  EXPECT_EQ(Run([&] { machine.LaterKey(kKeyEnter); }), false);
  EXPECT_EQ(search.FoundOffset, 100);
}

TEST_F(SearchDialogRun, NoMatchFoundAndAnEmptyFieldNextTime) {
  EXPECT_EQ(Run([&] { TypeAndEnter("zebra"); }), std::nullopt);  // waiting for the key
  EXPECT_EQ(Message(53), "Press Any Key To Continue..." + std::string(25, ' '));
  EXPECT_EQ(machine.screen().Text(6, 11, 20), "    No Match Found: ");
  EXPECT_EQ(machine.screen().Text(6, 32, 6), "zebra ");

  search = {};
  EXPECT_EQ(Run([&] {
              TypeAndEnter("zebra");
              machine.LaterKey('x');
            }),
            true);
  EXPECT_EQ(search.FoundOffset, 0);
  EXPECT_EQ(search.LastFoundOffset, 0);
  EXPECT_EQ(search.SearchSpec, "");
  EXPECT_EQ(Message(60), std::string(60, ' '));

  EXPECT_EQ(Run([&] {}), std::nullopt);  // the next dialog, waiting in its field
  EXPECT_EQ(Field(), std::string(37, ' '));
}

TEST_F(SearchDialogRun, BlanksAroundTheTextAreDropped) {
  file = dir.Write("blanks.txt", "xxab cyy ab");
  EXPECT_EQ(Run([&] { TypeAndEnter("  ab c"); }), false);
  EXPECT_EQ(search.SearchPattern, "ab c");
  EXPECT_EQ(search.FoundOffset, 3);
}

TEST_F(SearchDialogRun, CancelLeavesTheSearchAsItWas) {
  const struct {
    const char* what;
    std::function<void()> script;
  } cases[] = {
      {"Esc",
       [&] {
         Type("two");
         machine.LaterKey(kKeyEsc);
       }},
      {"the right button",
       [&] {
         Type("two");
         machine.LaterMouse(kRightButton, 6, 40);
         machine.LaterMouse(0, 6, 40);
       }},
      {"Enter on blanks", [&] { machine.LaterKey(kKeyEnter); }},
      {"a left click on blanks",
       [&] {
         machine.LaterMouse(kLeftButton, 20, 5);
         machine.LaterMouse(0, 20, 5);
       }},
  };
  for (const auto& c : cases) {
    search = {};
    search.LastFoundOffset = 7;
    EXPECT_EQ(Run(c.script), true) << c.what;
    EXPECT_EQ(search.LastFoundOffset, 7) << c.what;
    EXPECT_EQ(search.SearchSpec, "") << c.what;
    EXPECT_TRUE(machine.ScriptDone()) << c.what;
  }
}

TEST_F(SearchDialogRun, ALeftClickOutsideTheFieldSearches) {
  EXPECT_EQ(Run([&] {
              Type("four");
              machine.LaterMouse(kLeftButton, 12, 5);
              machine.LaterMouse(0, 12, 5);
            }),
            false);
  EXPECT_EQ(search.FoundOffset, 20);
}

// Keys that end the editor without meaning anything to the dialog edit on from the first cell.
TEST_F(SearchDialogRun, OtherExitKeysEditOnFromTheFirstCell) {
  EXPECT_EQ(Run([&] {
              Type("xwo");
              machine.LaterKey(kKeyTab);
              Type("t");
              machine.LaterKey(kKeyUp);
              machine.LaterMouse(kMiddleButton, 2, 2);
              machine.LaterMouse(0, 2, 2);
              machine.LaterKey(kKeyEnter);
            }),
            false);
  EXPECT_EQ(search.SearchPattern, "two");
  EXPECT_EQ(search.FoundOffset, 5);
}

// The 37th character ends the editor in the last cell; the dialog edits on from the first cell,
// and Enter searches for all 37.
TEST_F(SearchDialogRun, AFullFieldAndAFieldOfWildcards) {
  const std::string full = "0123456789 abcdefghijklmnopqrstuvwxyz";
  file = dir.Write("full.txt", "xx" + full + "yy");
  EXPECT_EQ(Run([&] { TypeAndEnter(full); }), false);
  EXPECT_EQ(search.SearchPattern, full);
  EXPECT_EQ(search.FoundOffset, 3);

  search = {};
  EXPECT_EQ(Run([&] { TypeAndEnter("???"); }), false);
  EXPECT_EQ(search.FoundOffset, 1);
  EXPECT_EQ(Run([&] { machine.LaterKey(kKeyEnter); }), false);
  EXPECT_EQ(search.FoundOffset, 2);
}

TEST_F(SearchDialogRun, AReadOnlyFileIsSearched) {
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(Run([&] { TypeAndEnter("four"); }), false);
  EXPECT_EQ(search.FoundOffset, 20);
  EXPECT_EQ(files.DosErrorFlag(), 0);
}

// The file went away after the viewer opened it: the disk error on row 24, the failure left
// recorded for the main loop, and the search's values as the search set them.
TEST_F(SearchDialogRun, AFileThatCannotBeOpenedShowsTheDiskError) {
  std::filesystem::remove(file);
  EXPECT_EQ(Run([&] { TypeAndEnter("four"); }), std::nullopt);
  EXPECT_EQ(Message(70), "Error - Disk Error, Invalid Path, Drive, Or Filename! Press Any Key...");
  EXPECT_EQ(machine.screen().Attr(24, 1), 0x1F);

  search = {};
  EXPECT_EQ(Run([&] {
              TypeAndEnter("four");
              machine.LaterKey('x');
            }),
            true);
  EXPECT_EQ(search.FoundOffset, -1);
  EXPECT_EQ(search.LastFoundOffset, -1);
  EXPECT_EQ(search.SearchSpec, "four");
  EXPECT_EQ(files.DosErrorCode(), 53);
  EXPECT_EQ(Message(79), std::string(79, ' '));
  EXPECT_EQ(machine.screen().Attr(24, 60), 0x1F);  // the closing blanks
  EXPECT_EQ(machine.screen().Attr(24, 79), 0x13);  // the error's blanks, in the main colours
}

TEST_F(SearchDialogRun, TheMonochromeSchemeDrawsNoShadow) {
  palette = LoadPalette("MONO");
  ui.mono = true;
  machine.screen().Fill(' ', 0x07);
  EXPECT_EQ(Run([&] { TypeAndEnter("two"); }), false);
  EXPECT_EQ(machine.screen().Attr(9, 72), 0x07);
  EXPECT_EQ(machine.screen().Attr(4, 10), 0x70);
}

}  // namespace
}  // namespace drk
