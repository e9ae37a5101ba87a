/*
 * Checks the main screen's key line against the columns in which its labels react, so that what is
 * drawn and what can be clicked stay together, and checks the text helpers that shorten and
 * upper-case strings.
 */
#include "screen/main_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/text_rules.h"

namespace drk {
namespace {

TEST(MainLayout, KeyLineHasEachLabelInTheColumnsItIsPressedIn) {
  const std::string line = MainKeyLine();
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line, "Esc-Exit" + std::string(13, ' ') + "F1-Help" + std::string(15, ' ') +
                      "F3-Search" + std::string(13, ' ') + "F5-About Dorsik");
  for (const KeyLabel& label : {kExitLabel, kHelpLabel, kSearchLabel, kAboutLabel}) {
    // Columns count from 1 and lastCol is part of the label: F1-Help fills 22 to 28, so this takes
    // 7 characters from index 21.
    EXPECT_EQ(line.substr(label.firstCol - 1, label.lastCol - label.firstCol + 1), label.text);
    EXPECT_TRUE(OnLabel(label, kKeyLineRow, label.firstCol)) << label.text;
    EXPECT_TRUE(OnLabel(label, kKeyLineRow, label.lastCol)) << label.text;
    EXPECT_FALSE(OnLabel(label, kKeyLineRow, label.lastCol + 1)) << label.text;
    EXPECT_FALSE(OnLabel(label, kKeyLineRow - 1, label.firstCol)) << label.text;
  }
}

TEST(TextRules, CutWithArrowKeepsShortTextsAndEndsLongOnesInTheArrow) {
  struct Case {
    const char* text;
    size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, std::string("ab") + kRightArrow},
      {"abcdefgh", 1, std::string(1, kRightArrow)},
  };
  for (const Case& c : cases) EXPECT_EQ(CutWithArrow(c.text, c.width), c.shown) << c.text;
  // Only the letters change; the byte 0x82 has to pass through as it is.
  EXPECT_EQ(UpperCase("notes.txt \x82z"), "NOTES.TXT \x82Z");
}

}  // namespace
}  // namespace drk
