/*
 * Plays queued keys and clicks to the go-to-line dialog on the scripted machine and checks its
 * answer, its box and what it leaves behind. Typed builds the steps, and Answer plays them and
 * reports a dialog still waiting as no value. One test stops the dialog in mid-input to picture
 * it; the other runs a table of endings, each on a new machine.
 */
#include "dialogs/go_to_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace drk::test {
namespace {

class GoToLineTest : public DialogTest {
 protected:
  // The line the dialog answers `steps` with, or nothing when it still waits.
  std::optional<uint64_t> Answer(const std::vector<Step>& steps) {
    uint64_t line = 0;
    // No value must stay distinct from 0, which the dialog returns for Esc or an empty field.
    if (!Run(steps, [&] { line = GoToLineDialog(Ui()); })) return std::nullopt;
    return line;
  }
};

std::vector<Step> Typed(std::string_view text, std::vector<Step> then = {Key(kKeyEnter)}) {
  std::vector<Step> steps;
  // Without the cast, a character above 127 would give a negative key where char is signed.
  for (const char c : text) steps.push_back(Key(static_cast<uint8_t>(c)));
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

TEST_F(GoToLineTest, TheBoxAsksForTheNumberInTheSearchBoxsStyle) {
  // The empty second list replaces the default Enter, so the steps run out with the box still
  // drawn.
  EXPECT_EQ(Answer(Typed("42", {})), std::nullopt);
  // Rows 3 to 10 and columns 24 to 57, both ends included: 8 lines of 34 cells.
  const Area around{3, 24, 10, 57};
  EXPECT_EQ(Glyphs(around),
            "..................................\n"
            ".╔════════════════════════════╗...\n"
            ".║              ┌──────────┐  ║...\n"
            ".║  Go To Line: │42        │  ║...\n"
            ".║              └──────────┘  ║...\n"
            ".╚════════════════════════════╝...\n"
            "..................................\n"
            "..................................\n");
  // The shadow recolours cells but keeps their glyphs, so only this picture shows it.
  EXPECT_EQ(Attrs(around, {{0x17, '.'}, {0x08, 's'}, {0x70, 'b'}}),
            "..................................\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            ".bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbss.\n"
            "...ssssssssssssssssssssssssssssss.\n"
            "..................................\n");
  EXPECT_EQ(video().Text(24, 1, 48), "Enter A Line Number Or Press Escape To Cancel...");
}

// The field takes what the line editor's numeric mode lets in; only digits name a line.
TEST_F(GoToLineTest, AnswersToWhatIsTypedAndHowTheFieldCloses) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    // 64 bits wide, as 9999999999 does not fit in 32.
    uint64_t line;
  } cases[] = {
      {"a number", Typed("5000"), 5000},
      {"ten digits", Typed("9999999999"), 9999999999},
      {"letters are not typed", Typed("x1y2"), 12},
      {"empty", Typed(""), 0},
      {"zero", Typed("0"), 0},
      {"an exponent", Typed("1e5"), 0},
      {"a sign", Typed("-3"), 0},
      {"Esc", Typed("12", {Key(kKeyEsc)}), 0},
      {"the right button", Typed("12", {Click(kRightButton, 12, 40)}), 0},
      {"the left button outside the field", Typed("12", {LeftClick(12, 40)}), 12},
      {"Tab edits on", Typed("7", {Key(kKeyTab), Key('8'), Key(kKeyEnter)}), 8},
  };
  for (const auto& c : cases) {
    Restart();
    const int pointer = PointerLevel();
    EXPECT_EQ(Answer(c.steps), c.line) << c.name;
    EXPECT_EQ(PointerLevel(), pointer) << c.name;
    // Restart fills the screen with dots, so blanks here show that the dialog cleared its prompt.
    EXPECT_EQ(video().Text(24, 1, 48), std::string(48, ' ')) << c.name;
  }
}

}  // namespace
}  // namespace drk::test
