/*
 * Feeds scripted keys and clicks to the about screen and compares the resulting screen with text
 * pictures, one for the characters and one for the attributes. About() wraps the call so that a
 * test lists only its steps; its result tells whether the call came back or was still waiting when
 * the steps ran out. Two tests fix the first page in colour and in monochrome, two fix the pages
 * that open over it, and the last goes through the inputs that choose between them. That one
 * identifies the page with LastPage() after the closing. Further runs within a test start with
 * Restart().
 */
#include "dialogs/show_about.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace drk::test {
namespace {

// Top row, left column, bottom row and right column, all inclusive: rows 3 to 20 and columns 8 to
// 75 give the 18 lines of 68 characters compared below. The box itself fills rows 4 to 18 and
// columns 9 to 72, so the area also takes in some background and the place of the shadow.
constexpr Area kAround{3, 8, 20, 75};
// Attrs() writes each attribute byte as its letter from this map, so a wrong colour shows up as a
// spot in a picture. The letters r, g, k and w occur in the colour picture, R and G in the
// monochrome ones, and s marks the shadow in either layout.
const std::map<int, char> kLegend = {{0x17, '.'}, {0x08, 's'}, {0x4F, 'r'}, {0x47, 'g'},
                                     {0x40, 'k'}, {0x0F, 'w'}, {0x7F, 'R'}, {0x70, 'G'}};
// Ten characters, drawn in row 17 from column 13 to column 22. The clicks that open the biography
// from that row are at columns 34 to 45, which are blank cells with a text this short.
constexpr std::string_view kNotice = "(c) notice";

// The page drawn last, judged from the screen contents and not from anything ShowAbout() reports.
enum class Shown { kFirstPage, kInstallation, kBiography };

class ShowAboutTest : public DialogTest {
 protected:
  // True means that ShowAbout() returned. False means that the steps were used up while it was
  // still waiting, which is how a test with no closing step gets to look at an open page.
  bool About(const std::vector<Step>& steps) {
    return Run(steps, [&] { ShowAbout(Ui(), kNotice); });
  }
  // The last page drawn: the boxes stay on the screen after the closing.
  Shown LastPage() {
    // The installation title starts at row 8, column 25, and the biography text at row 9, column
    // 18. On the first page these cells hold blanks or blocks of the large letters, so neither
    // comparison matches and it is the answer left over. If one of the pages moves, its position
    // here has to move with it.
    if (video().Text(8, 25, 6) == "Dorsik") return Shown::kInstallation;
    if (video().Text(9, 18, 6) == "Dorsik") return Shown::kBiography;
    return Shown::kFirstPage;
  }
};

TEST_F(ShowAboutTest, ColourFirstPageGivesTheLettersEdges) {
  // With no steps the page is still open when it is read, so the prompt in row 24 can be checked
  // as well.
  EXPECT_FALSE(About({}));
  EXPECT_EQ(Glyphs(kAround),
            "....................................................................\n"
            ".                                                                ...\n"
            ".                                                                ...\n"
            ".                                                                ...\n"
            ".    ████████▄                                  ▄▄  ██▄          ...\n"
            ".    ███▀▀▀▀███▄                                ▀▀█ ███          ...\n"
            ".    ███     ███  ▄▄▄▄▄▄▄   ▄▄ ▄▄▄▄   ▄▄▄▄▄▄▄▄  ▄▄  ███  ▄▄▄     ...\n"
            ".    ███     ███ ███▀▀▀███▄ ████▀▀▀█ ██▀▀▀▀▀▀▀█ ███ ███▄██▀█▀    ...\n"
            ".    ███     ███ ███▀   ███ ██▀█▀    ▀███████▄  ███ █████▄▀      ...\n"
            ".    ███   ▄████ ██▄   ▄███ ███        ▀▀▀▀▀███ ███ ███▀▀██▄     ...\n"
            ".    ████████▀█▀ ▀███████▀█ ███      ████████▀█ ███ ███   ▀██▄   ...\n"
            ".     ▀▀▀▀▀▀▀▀     ▀▀▀▀▀▀▀   ▀▀       ▀▀▀▀▀▀▀▀   ▀▀  ▀▀     ▀▀   ...\n"
            ".                 Press F5 For More About Dorsik                 ...\n"
            ".              ∙ A Program For Viewing Text Files ∙              ...\n"
            ".    (c) notice                                                  ...\n"
            ".                                                                ...\n"
            "....................................................................\n"
            "....................................................................\n");
  // The k and w cells are the edges of the large letters, so this picture and the one above have
  // to be changed together. The shadow lies one row down and two columns right of the box: columns
  // 73 and 74 from row 5 on, and row 19 from column 11 to 74, which is again 64 cells. The
  // characters under it are still the background's dots.
  EXPECT_EQ(Attrs(kAround, kLegend),
            "....................................................................\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr...\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrss.\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrss.\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrkrrrrrrrrrrss.\n"
            ".rrrrrrkkkkrrrrkrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrwkrrrkrrrrrrrrrrss.\n"
            ".rrrrrrkrrrrrrrkrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrkrrrrrrrrrrss.\n"
            ".rrrrrrkrrrrrrrkrrrrwwwrrrkrrrrrwwwkrrrwwwwwwwkrrrkrrrkrrrwkkrrrrss.\n"
            ".rrrrrrkrrrrrrrkrrrkkrrrrrkrrrwkkrrrrrrrrrrrrrrrrrkrrrrrrwkrrrrrrss.\n"
            ".rrrrrrkrrrrrrrkrwwwrrrrrrkrrrkrrrrrrrrkkkkkrrkrwwkrrrkkrrrrrrrrrss.\n"
            ".rrrrrrrrrrrrwkkrrrrrrrrrwkrrrkrrrrrrrrrrrrrrwkrrrkrrrkrrrrrrkrrrss.\n"
            ".rrrrrkkkkkkkkrrrrrkkkkkkkrrrkkrrrrrrrkkkkkkkkrrrkkrrkkrrrrrkkrrrss.\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrss.\n"
            ".rrrrrrrrrrrrrrggggggggggggggggggggggggggggggggggggrrrrrrrrrrrrrrss.\n"
            ".rrrrggggggggggrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrss.\n"
            ".rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrss.\n"
            "...ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.\n"
            "....................................................................\n");
  EXPECT_EQ(video().Text(24, 1, 29), "Press Any Key To Continue....");
  EXPECT_EQ(video().Attr(24, 1), 0x1F);
}

TEST_F(ShowAboutTest, MonochromeFirstPageHasTheLettersAloneAndNoShadow) {
  UseMono();
  EXPECT_FALSE(About({}));
  EXPECT_EQ(Glyphs(kAround),
            "....................................................................\n"
            ".                                                                ...\n"
            ".                                                                ...\n"
            ".                                                                ...\n"
            ".    ████████▄                                  ▄▄  ██           ...\n"
            ".    ██    ▀███                                 ▀▀  ██           ...\n"
            ".    ██      ██   ▄▄▄▄▄▄▄   ▄▄ ▄▄▄▄   ▄▄▄▄▄▄▄▄  ▄▄  ██   ▄▄▄     ...\n"
            ".    ██      ██  ███▀▀▀███  ████▀▀▀  ██▀▀▀▀▀▀▀  ██  ██ ▄██▀      ...\n"
            ".    ██      ██  ██     ██  ██▀      ▀███████▄  ██  █████▄       ...\n"
            ".    ██    ▄███  ██▄   ▄██  ██              ██  ██  ██  ▀██▄     ...\n"
            ".    ████████▀   ▀███████▀  ██       ████████▀  ██  ██    ▀██    ...\n"
            ".                                                                ...\n"
            ".                 Press F5 For More About Dorsik                 ...\n"
            ".              ∙ A Program For Viewing Text Files ∙              ...\n"
            ".    (c) notice                                                  ...\n"
            ".                                                                ...\n"
            "....................................................................\n"
            "....................................................................\n");
  // The large letters have the same attribute as the rest of the box here; only the program
  // description and the notice differ, as G. The cells to the right of the box and below it keep
  // the background attribute, which is the proof that no shadow was painted.
  EXPECT_EQ(Attrs(kAround, kLegend),
            "....................................................................\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGRRRRRRRRRRRRRR...\n"
            ".RRRRGGGGGGGGGGRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            ".RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR...\n"
            "....................................................................\n"
            "....................................................................\n");
}

// Both further pages paint their shadow in the monochrome layout too.
TEST_F(ShowAboutTest, InstallationPageOverTheFirstPage) {
  UseMono();
  EXPECT_FALSE(About({Key(kKeyF5)}));
  // The page's box covers rows 7 to 15 and columns 15 to 66. The area is larger on every side, so
  // it also shows that the first page stays visible around it: the blocks at the left edge, the
  // description in row 16 and the notice in row 17.
  const Area page{6, 14, 17, 69};
  EXPECT_EQ(Glyphs(page),
            "                                                        \n"
            "█╔══════════════════════════════════════════════════╗   \n"
            "█║         Dorsik Installation Information          ║   \n"
            "█║         ───────────────────────────────          ║▄  \n"
            "█║  Type Of Installation: Non Memory Resident       ║   \n"
            "█║  The Hot Key Is: Not Applicable                  ║   \n"
            "█║  The Session Number Is: Not Applicable           ║▄  \n"
            "█║  Swap File: Not Applicable                       ║██ \n"
            " ║                                                  ║   \n"
            " ╚══════════════════════════════════════════════════╝   \n"
            "         ∙ A Program For Viewing Text Files ∙           \n"
            "c) notice                                               \n");
  // Row 6 is first page only, 56 cells wide. Row 7 is the top of the box, 52 cells, with no shadow
  // beside it yet.
  std::string attrs = std::string(56, 'R') + "\n" + "R" + std::string(52, 'G') + "RRR\n";
  // Beside rows 8 to 15 the shadow takes columns 67 and 68. The picture above has first-page
  // blocks in those cells, such as the two in row 13, so the shadow changes the attribute and
  // leaves the character.
  for (int row = 8; row <= 15; ++row) attrs += "R" + std::string(52, 'G') + "ssR\n";
  // Row 16 is the shadow below the box, starting two columns further right, at column 17. In row
  // 17 the notice begins at column 13, one column outside the area, so nine of its ten cells are
  // seen.
  attrs += "RRR" + std::string(52, 's') + "R\n" + std::string(9, 'G') + std::string(47, 'R') + "\n";
  EXPECT_EQ(Attrs(page, kLegend), attrs);
}

// The pointer stays hidden while the biography waits; the closing shows it again.
TEST_F(ShowAboutTest, BiographyPageAboutTheTeam) {
  // Taken before the call because the test compares levels with each other, not with a fixed
  // number; hiding the pointer lowers the level.
  const int level = PointerLevel();
  EXPECT_FALSE(About({LeftClick(17, 40)}));
  EXPECT_EQ(Glyphs({9, 18, 13, 62}),
            "Dorsik is built by a small team of developers\n"
            "who each take one part of DRK at a time, test\n"
            "it on real files and real terminals, and then\n"
            "merge it into one tree. Reports and wishes go\n"
            "to the Dorsik repository's issue tracker.    \n");
  EXPECT_EQ(video().Attr(9, 18), 0x70);
  EXPECT_EQ(video().Attr(16, 68), 0x08);
  EXPECT_LT(PointerLevel(), level);

  // The run above never returned, so it could not show the pointer coming back. This one adds a
  // key that closes the page.
  Restart();
  EXPECT_TRUE(About({LeftClick(17, 40), Key('x')}));
  EXPECT_EQ(PointerLevel(), level);
}

// What follows the first page, and that every path closes with the prompt erased and the
// pointer as it was.
TEST_F(ShowAboutTest, PageChoices) {
  struct Case {
    const char* what;
    Step input;
    Shown page;
  };
  // Neighbouring columns fix the ends of each clickable stretch. The Press F5 text has 30
  // characters from column 26, so 26 and 55 hit while 25 and 56 miss. On the label in row 25,
  // column 67 hits and column 66 misses. The button counts too: the label takes left, right and
  // middle, while the notice line opens the biography for the left button alone.
  const Case cases[] = {
      {"F5", Key(kKeyF5), Shown::kInstallation},
      {"left on the Press F5 line, first column", LeftClick(15, 26), Shown::kInstallation},
      {"left on the Press F5 line, last column", LeftClick(15, 55), Shown::kInstallation},
      {"left just before the Press F5 line", LeftClick(15, 25), Shown::kFirstPage},
      {"left just after the Press F5 line", LeftClick(15, 56), Shown::kFirstPage},
      {"right on the Press F5 line", Click(kRightButton, 15, 30), Shown::kFirstPage},
      {"left on the label, column 67", LeftClick(25, 67), Shown::kInstallation},
      {"right on the label, column 70", Click(kRightButton, 25, 70), Shown::kInstallation},
      {"middle on the label, column 80", Click(kMiddleButton, 25, 80), Shown::kInstallation},
      {"left on the label's first column", LeftClick(25, 66), Shown::kFirstPage},
      {"right on the label's first column", Click(kRightButton, 25, 66), Shown::kFirstPage},
      {"right elsewhere", Click(kRightButton, 10, 40), Shown::kFirstPage},
      {"left on the notice line, column 34", LeftClick(17, 34), Shown::kBiography},
      {"left on the notice line, column 45", LeftClick(17, 45), Shown::kBiography},
      {"left on the notice line, column 33", LeftClick(17, 33), Shown::kFirstPage},
      {"left on the notice line, column 46", LeftClick(17, 46), Shown::kFirstPage},
      {"right on the notice line", Click(kRightButton, 17, 40), Shown::kFirstPage},
      {"middle on the notice line", Click(kMiddleButton, 17, 40), Shown::kFirstPage},
      {"Esc", Key(kKeyEsc), Shown::kFirstPage},
      {"Enter", Key(kKeyEnter), Shown::kFirstPage},
      {"F1", Key(kKeyF1), Shown::kFirstPage},
      {"a letter", Key('x'), Shown::kFirstPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    const int level = PointerLevel();
    // The same second step serves every case. Where the input opens a further page, this F5 closes
    // it; where the input already closed the first page, it stays in the script, and the checks
    // below tell the two apart.
    EXPECT_TRUE(About({c.input, Key(kKeyF5)}));  // F5 on a further page closes like any key
    EXPECT_EQ(LastPage(), c.page);
    // The prompt has 29 characters but 30 cells are blanked. The dot in column 31 is background
    // and has to survive.
    EXPECT_EQ(video().Text(24, 1, 31), std::string(30, ' ') + ".");
    EXPECT_EQ(PointerLevel(), level);
    if (c.page == Shown::kFirstPage) {
      // The F5 after the closing was never read.
      EXPECT_FALSE(machine().ScriptDone());
    } else {
      // Both steps were read: the first opened the further page and the second closed it.
      EXPECT_TRUE(machine().ScriptDone());
    }
  }
}

}  // namespace
}  // namespace drk::test
