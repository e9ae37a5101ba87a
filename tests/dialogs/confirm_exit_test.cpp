/*
 * Plays scripted keys and clicks to the exit question and checks what it returns, what it draws
 * and what it leaves on the screen. Each check goes through one helper, which queues the steps,
 * runs the dialog until it returns or the script runs out, and hands back 1 for Yes, 0 for No, or
 * nothing. A run that ends without an answer leaves the waiting dialog on the screen, and that is
 * how the pictures of the box are taken. Tests that loop over a table build a new machine before
 * each case, because queued input, screen and pointer all belong to the machine.
 */
#include "dialogs/confirm_exit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "machine/cp437.h"
#include "screen/main_layout.h"

namespace drk::test {
namespace {

// The box with its shadow, and a cell of the screen around them on each side.
constexpr Area kAround{3, 9, 16, 73};
// Attribute to letter, for the pictures below. 0x17 is the untouched fill of the fixture. Small
// letters are the colour scheme: shadow, box, warning, chosen option. Capitals are the box,
// warning and chosen option in monochrome, so a cell drawn in the wrong scheme shows up at once.
const std::map<int, char> kLegend = {{0x17, '.'}, {0x08, 's'}, {0x60, 'b'}, {0x6E, 'w'},
                                     {0x06, 'c'}, {0x07, 'B'}, {0x0F, 'W'}, {0x70, 'C'}};

class ConfirmExitTest : public DialogTest {
 protected:
  // The answer to `steps`, or nothing when the dialog still waits.
  std::optional<int> Answer(const std::vector<Step>& steps, std::string_view title = "Dorsik") {
    // Overwritten as soon as the dialog returns. When the script runs out first, this value is
    // dropped and the caller gets nothing.
    int answer = -1;
    // The palette and mono flag are picked up here, when the dialog opens, so a test has to switch
    // schemes before it asks for an answer.
    if (!Run(steps, [&] { answer = ConfirmExit(Ui(), title); })) return std::nullopt;
    return answer;
  }
};

TEST_F(ConfirmExitTest, ColourBoxHasAShadowAndNoFrame) {
  // With no steps the dialog draws itself and then finds the script empty, which leaves its
  // opening state to look at.
  EXPECT_EQ(Answer({}), std::nullopt);
  // Row 3 is the first line and column 9 the first character, so the box covers rows 4 to 14 and
  // columns 10 to 70. The dots to its right and below it remain even where the shadow falls: the
  // shadow changes attributes, not characters.
  EXPECT_EQ(Glyphs(kAround),
            ".................................................................\n"
            ".                                                             ...\n"
            ".                                                             ...\n"
            ".                        ! Warning !                          ...\n"
            ".                                                             ...\n"
            ".                Do You Want To Exit Dorsik?                  ...\n"
            ".                                                             ...\n"
            ".                 Y - Yes           N - No                    ...\n"
            ".                                                             ...\n"
            ".                  (Press [Esc] To Cancel)                    ...\n"
            ".                                                             ...\n"
            ".                                                             ...\n"
            ".................................................................\n"
            ".................................................................\n");
  // The shadow is shifted by one row and two columns: columns 71 and 72 from row 5 down, and row
  // 15 from column 12 to 72. The eight highlighted cells in row 10 are columns 44 to 51, the No
  // option with a blank at each end.
  EXPECT_EQ(Attrs(kAround, kLegend),
            ".................................................................\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbccccccccbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            "...sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.\n"
            ".................................................................\n");
  // The dialog's own key line while it waits: the triangle in column 68.
  EXPECT_EQ(Glyphs({25, 1, 25, 80}),
            "Esc-Cancel                                                         ◄──┘ Continue\n");
  // All 80 cells must have the one attribute, including the blanks between the two labels.
  EXPECT_EQ(Attrs({25, 1, 25, 80}, {{0x13, 'k'}}), std::string(80, 'k') + "\n");
}

TEST_F(ConfirmExitTest, MonochromeBoxHasADoubleFrameAndNoShadow) {
  // Has to come before the dialog opens, since the scheme is read at that moment.
  UseMono();
  EXPECT_EQ(Answer({Key(kKeyRight)}), std::nullopt);  // Yes chosen
  // The frame takes the outermost cells of the same area, so the texts stand in the same columns
  // as in the colour box.
  EXPECT_EQ(Glyphs(kAround),
            ".................................................................\n"
            ".╔═══════════════════════════════════════════════════════════╗...\n"
            ".║                                                           ║...\n"
            ".║                       ! Warning !                         ║...\n"
            ".║                                                           ║...\n"
            ".║               Do You Want To Exit Dorsik?                 ║...\n"
            ".║                                                           ║...\n"
            ".║                Y - Yes           N - No                   ║...\n"
            ".║                                                           ║...\n"
            ".║                 (Press [Esc] To Cancel)                   ║...\n"
            ".║                                                           ║...\n"
            ".╚═══════════════════════════════════════════════════════════╝...\n"
            ".................................................................\n"
            ".................................................................\n");
  // Columns 71 and 72 and row 15 keep the fill attribute here. With Yes chosen, the highlight is
  // nine cells wide, columns 26 to 34.
  EXPECT_EQ(Attrs(kAround, kLegend),
            ".................................................................\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBWWWWWWWWWWWBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBCCCCCCCCCBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\n"
            ".................................................................\n"
            ".................................................................\n");
}

// Every rule of the choice, first that applies; No is chosen at the start, and nothing means
// the dialog still waits.
TEST_F(ConfirmExitTest, ChoiceRules) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<int> answer;
  };
  // Left and Right both switch to the other option, so two presses come back to No. Other keys and
  // the middle button put the choice back to No, which is why Right, x, Enter gives 0. Two buttons
  // at once leave it alone, so Right followed by such a click and Enter still gives 1. A left
  // click off the options and the cancel cells answers with the current choice; those cases choose
  // Yes first to tell this apart from a plain No.
  const Case cases[] = {
      {"Enter at the start", {Key(kKeyEnter)}, 0},
      {"a left click on an empty part of the box", {LeftClick(6, 15)}, 0},
      {"Right, Enter", {Key(kKeyRight), Key(kKeyEnter)}, 1},
      {"Right, Right, Enter", {Key(kKeyRight), Key(kKeyRight), Key(kKeyEnter)}, 0},
      {"Left, Enter", {Key(kKeyLeft), Key(kKeyEnter)}, 1},
      {"Left, Right, Enter", {Key(kKeyLeft), Key(kKeyRight), Key(kKeyEnter)}, 0},
      {"Y", {Key('Y')}, 1},
      {"y", {Key('y')}, 1},
      {"N while Yes is chosen", {Key(kKeyRight), Key('N')}, 0},
      {"n", {Key('n')}, 0},
      {"Esc while Yes is chosen", {Key(kKeyRight), Key(kKeyEsc)}, 0},
      {"a right click while Yes is chosen", {Key(kKeyRight), Click(kRightButton, 10, 30)}, 0},
      {"the middle button", {Click(kMiddleButton, 10, 30)}, std::nullopt},
      {"Right, the middle button, Enter",
       {Key(kKeyRight), Click(kMiddleButton, 10, 30), Key(kKeyEnter)},
       0},
      {"Right, Up, Enter", {Key(kKeyRight), Key(kKeyUp), Key(kKeyEnter)}, 0},
      {"Right, F1, Enter", {Key(kKeyRight), Key(kKeyF1), Key(kKeyEnter)}, 0},
      {"Right, x, Enter", {Key(kKeyRight), Key('x'), Key(kKeyEnter)}, 0},
      {"an unlisted key", {Key('x')}, std::nullopt},
      {"two buttons together are no click",
       {Key(kKeyRight), Click(kLeftButton | kRightButton, 10, 45), Key(kKeyEnter)},
       1},
      {"left on Yes, first column", {LeftClick(10, 26)}, 1},
      {"left on Yes, last column", {LeftClick(10, 34)}, 1},
      {"left between the options while No is chosen", {LeftClick(10, 35)}, 0},
      {"left between the options while Yes is chosen", {Key(kKeyRight), LeftClick(10, 43)}, 1},
      {"left on No, first column", {Key(kKeyRight), LeftClick(10, 44)}, 0},
      {"left on No, last column", {Key(kKeyRight), LeftClick(10, 51)}, 0},
      {"left on Esc-Cancel, column 1", {Key(kKeyRight), LeftClick(25, 1)}, 0},
      {"left on Esc-Cancel, column 8", {Key(kKeyRight), LeftClick(25, 8)}, 0},
      {"left on Esc-Cancel, column 9", {Key(kKeyRight), LeftClick(25, 9)}, 1},
      {"left on Esc-Cancel, column 10", {Key(kKeyRight), LeftClick(25, 10)}, 1},
      {"left on Continue", {Key(kKeyRight), LeftClick(25, 75)}, 1},
      {"left outside the box", {Key(kKeyRight), LeftClick(20, 5)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // Read after the restart, because the new machine has its own pointer count.
    const int level = PointerLevel();
    EXPECT_EQ(Answer(c.steps), c.answer);
    // A dialog that has answered must clean up: the main key line is back in its colour, and every
    // hide of the pointer is matched by a show.
    if (c.answer) {
      EXPECT_EQ(video().Text(kKeyLineRow, 1, 80), MainKeyLine());
      EXPECT_EQ(video().Attr(kKeyLineRow, 80), 0x13);
      EXPECT_EQ(PointerLevel(), level);
    } else {
      // A dialog still waiting has kept its box, with No highlighted and Yes in the plain box
      // colour.
      EXPECT_EQ(video().Text(10, 44, 8), " N - No ");
      EXPECT_EQ(video().Attr(10, 44), 0x06);  // No chosen again
      EXPECT_EQ(video().Attr(10, 26), 0x60);
    }
  }
}

TEST_F(ConfirmExitTest, ChoosingYesMovesTheHighlight) {
  EXPECT_EQ(Answer({Key(kKeyRight)}), std::nullopt);
  // The three pieces join into one row of 28 cells: column 25 plain, 26 to 34 highlighted, 35 to
  // 52 plain. The No option must therefore have lost its highlight.
  EXPECT_EQ(Attrs({10, 25, 10, 52}, kLegend),
            "bccccccccc"
            "bbbbbbbbb"
            "bbbbbbbbb\n");
  EXPECT_EQ(video().Text(10, 26, 26), " Y - Yes           N - No ");
}

// The limit counts the whole question. The fixed words and the question mark take 21 characters,
// so a title of 21 gives exactly 42 and stays, while one of 22 would give 43 and is left out
// entirely rather than cut.
TEST_F(ConfirmExitTest, QuestionKeepsTheTitleUpTo42Characters) {
  struct Case {
    std::string title;
    std::string question;
    // Column of the question's first letter; it moves with the length to keep the line centred.
    int col;
  };
  const std::string t21(21, 't');
  const Case cases[] = {
      {"Dorsik", "Do You Want To Exit Dorsik?", 26},
      {t21, "Do You Want To Exit " + t21 + "?", 19},
      {t21 + "u", "Do You Want To Exit ?", 30},
      {std::string(78, 'x'), "Do You Want To Exit ?", 30},
  };
  for (const Case& c : cases) {
    Restart();
    EXPECT_EQ(Answer({}, c.title), std::nullopt);
    // One cell more is read on each side. The blanks there show that the question starts and ends
    // where expected, with no piece of a dropped title beside it.
    EXPECT_EQ(video().Text(8, c.col - 1, static_cast<int>(c.question.size()) + 2),
              " " + c.question + " ")
        << c.title.size();
  }
}

TEST_F(ConfirmExitTest, AClickAnswersOnceItsButtonIsReleased) {
  // Queued directly because the click helper always adds the release. Column 30 lies within Yes,
  // so with a release this click would answer 1.
  machine().LaterMouse(kLeftButton, 10, 30);  // pressed on Yes, not released
  // The press alone is used up and the dialog goes on waiting for the button to come up.
  EXPECT_EQ(Answer({}), std::nullopt);
  EXPECT_EQ(video().Text(kKeyLineRow, 1, 10), "Esc-Cancel");  // not closed yet
}

}  // namespace
}  // namespace drk::test
