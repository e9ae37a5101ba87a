/*
 * Checks the help box of navigation keys: its picture in both layouts, its two heights and the
 * ways it closes. Each test hands ShowHelp() to the fixture's Run(), which gives true once the
 * call has returned and false if it is still waiting when the script ends. A run without steps
 * therefore leaves the box open for comparison, while the later tests look at what remains after
 * closing. Pictures, row loops and single text positions all depend on the same box bounds, so a
 * change of the box has to be carried through each of them.
 */
#include "dialogs/show_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace drk::test {
namespace {

// Rows 3 to 21 and columns 9 to 73. The tall box fills rows 4 to 19 and columns 10 to 70; the rest
// is shadow and a margin of background.
constexpr Area kAround{3, 9, 21, 73};

class ShowHelpTest : public DialogTest {};

TEST_F(ShowHelpTest, WithAMouseTheColourBoxShowsTheDiagram) {
  EXPECT_FALSE(Run({}, [&] { ShowHelp(Ui(), ""); }));
  EXPECT_EQ(Glyphs(kAround),
            ".................................................................\n"
            ".                                                             ...\n"
            ".                  Available Navigation Keys                  ...\n"
            ".                                                             ...\n"
            ".         [Page Up]   [Page Down]    [Home]   [End]           ...\n"
            ".                                                             ...\n"
            ".        Up [↑]    Down [↓]     Right [→]    Left [←]         ...\n"
            ".                                                             ...\n"
            ".           Right [Tab]      Left [Shift] + [Tab]             ...\n"
            ".                                                             ...\n"
            ".        Up & Left            Up            Up & Right        ...\n"
            ".              ╔══════════════════════════════╗               ...\n"
            ".        Left  ║   Press Left  Mouse Button   ║  Right        ...\n"
            ".              ╚══════════════════════════════╝               ...\n"
            ".        Down & Left         Down         Down & Right        ...\n"
            ".                                                             ...\n"
            ".                                                             ...\n"
            ".................................................................\n"
            ".................................................................\n");
  // Start of a box row: the background cell in column 9 and the 61 cells of the box. The three
  // cells to the right are added separately, because they differ between rows.
  const std::string box = "." + std::string(61, 'b');
  std::string attrs = "." + std::string(64, '.') + "\n" + box + "...\n";
  // Row 4 above has no shadow beside it; from row 5 on it takes columns 71 and 72.
  for (int row = 5; row <= 19; ++row) attrs += box + "ss.\n";
  // Row 20 is the shadow below the box, also 61 cells wide but moved two columns to the right, so
  // it runs from column 12 to column 72. Row 21 is background again.
  attrs += "..." + std::string(61, 's') + ".\n" + std::string(65, '.') + "\n";
  EXPECT_EQ(Attrs(kAround, {{0x17, '.'}, {0x08, 's'}, {0x30, 'b'}}), attrs);
  EXPECT_EQ(video().Text(24, 1, 29), "Press Any Key To Continue....");
  EXPECT_EQ(video().Attr(24, 1), 0x1F);
}

TEST_F(ShowHelpTest, WithoutAMouseTheMonochromeBoxEndsAfterTheTabLine) {
  UseMono();
  // With NO the mouse diagram and the direction words around it are left out, so the box ends at
  // row 13 instead of row 19. The area compared ends at row 15 to match.
  EXPECT_FALSE(Run({}, [&] { ShowHelp(Ui(), "NO"); }));
  EXPECT_EQ(Glyphs({3, 9, 15, 73}),
            ".................................................................\n"
            ".                                                             ...\n"
            ".                  Available Navigation Keys                  ...\n"
            ".                                                             ...\n"
            ".         [Page Up]   [Page Down]    [Home]   [End]           ...\n"
            ".                                                             ...\n"
            ".        Up [↑]    Down [↓]     Right [→]    Left [←]         ...\n"
            ".                                                             ...\n"
            ".           Right [Tab]      Left [Shift] + [Tab]             ...\n"
            ".                                                             ...\n"
            ".                                                             ...\n"
            ".................................................................\n"
            ".................................................................\n");
  std::string attrs = std::string(65, '.') + "\n";
  for (int row = 4; row <= 13; ++row) attrs += "." + std::string(61, 'b') + "...\n";
  attrs += std::string(65, '.') + "\n" + std::string(65, '.') + "\n";  // no shadow
  EXPECT_EQ(Attrs({3, 9, 15, 73}, {{0x17, '.'}, {0x70, 'b'}}), attrs);
  EXPECT_EQ(video().Attr(24, 1), 0x0F);
}

TEST_F(ShowHelpTest, AnyKeyOrClickClosesAndErasesThePrompt) {
  const std::vector<Step> closers[] = {{Key('x')},
                                       {Key(kKeyEsc)},
                                       {Key(kKeyF1)},
                                       {Key(kKeyEnter)},
                                       {LeftClick(10, 40)},
                                       {Click(kRightButton, 2, 2)},
                                       {Click(kMiddleButton, 25, 80)}};
  // The level is read after Restart() in every round, so each closer is compared with its own
  // starting state.
  for (const std::vector<Step>& steps : closers) {
    Restart();
    const int level = PointerLevel();
    EXPECT_TRUE(Run(steps, [&] { ShowHelp(Ui(), ""); })) << steps[0].key << " " << steps[0].buttons;
    EXPECT_EQ(video().Text(24, 1, 31), std::string(30, ' ') + ".");
    // Column 30 is the last blanked cell, one past the 29 characters of the prompt. It has the
    // prompt's attribute 0x1F, so the erasing does not bring back the 0x17 seen around the box.
    EXPECT_EQ(video().Attr(24, 30), 0x1F);
    EXPECT_EQ(video().Text(5, 28, 9), "Available");  // the box stays for the window's redraw
    EXPECT_EQ(PointerLevel(), level);
  }
}

TEST_F(ShowHelpTest, AButtonThatClosedTheScreenIsWaitedOut) {
  machine().LaterMouse(kLeftButton, 10, 40);  // pressed, not released
  // False together with the blank cells below places the call exactly: the press was taken and the
  // prompt erased, yet ShowHelp() has not returned. The complete clicks in the test above do let
  // it return.
  EXPECT_FALSE(Run({}, [&] { ShowHelp(Ui(), ""); }));
  EXPECT_EQ(video().Text(24, 1, 5), "     ");  // closed, waiting for the release
}

}  // namespace
}  // namespace drk::test
