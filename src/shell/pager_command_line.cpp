/*
 * Reads the arguments of a Unix-style command line in one pass from left to right into a single
 * PagerCommand, and supplies the help, version and error texts. Parse sends an argument to File,
 * Long, Short or LineNumber; Long and Short look the option up in kOptions and hand it to Act.
 * They share next_, through which an option can take the following argument as its text. The
 * command's run field is both a result and the stop signal: once it is no longer kView, reading
 * ends.
 */
#include "shell/pager_command_line.h"

#include <array>
#include <limits>

#include "shell/command_line.h"

namespace drk {
namespace {

enum class Option { kTitle, kMono, kRaw, kMarks, kHelp, kVersion };

struct OptionName {
  char letter;
  std::string_view name;
  Option option;
  bool takesText;
};

// -R has no long name: it is there because users of other pagers type it.
constexpr std::array<OptionName, 6> kOptions = {{
    {'t', "title", Option::kTitle, true},
    {'m', "mono", Option::kMono, false},
    {'r', "raw", Option::kRaw, false},
    {'R', "", Option::kMarks, false},
    {'h', "help", Option::kHelp, false},
    {'V', "version", Option::kVersion, false},
}};

const OptionName* ShortOption(char letter) {
  for (const OptionName& o : kOptions) {
    if (o.letter == letter) return &o;
  }
  return nullptr;
}

// The option a long name or a prefix of one names; the names begin with different letters, so
// no prefix names two.
const OptionName* LongOption(std::string_view name) {
  // Any name starts with the empty text, so without this test "--=x" would pass as the first
  // option, title.
  if (name.empty()) return nullptr;
  for (const OptionName& o : kOptions) {
    if (o.name.starts_with(name)) return &o;
  }
  return nullptr;
}

std::string Quoted(std::string_view text) {
  return "'" + ShownInMessage(text) + "'";
}

// "+N": digits alone after the plus. A number too large for the field is past the end of any
// file, so it becomes the largest the field holds.
std::optional<int64_t> LineNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The test comes before the multiplication, which could overflow. Once at kMax the value stays
    // there, while the loop goes on so that a letter further along still makes the number invalid.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string> arguments) : args_(arguments) {}

  PagerCommand Parse() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < args_.size() && !done();) {
      const std::string& arg = args_[next_++];
      // A lone "-" is a file, and so is an empty argument, whose arg[0] reads as NUL. After "--"
      // even "+5" and "-m" are files.
      if (optionsEnded || arg == "-" || (arg[0] != '-' && arg[0] != '+')) {
        File(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.starts_with("--")) {
        Long(std::string_view(arg).substr(2));
      } else if (arg[0] == '+') {
        const std::optional<int64_t> line = LineNumber(std::string_view(arg).substr(1));
        if (!line) Fail("invalid line number " + Quoted(arg));
        if (line) command_.startLine = *line;
      } else {
        Short(std::string_view(arg).substr(1));
      }
    }
    return command_;
  }

 private:
  // A usage error, or help or version, ends the reading: later arguments are not looked at.
  bool done() const { return command_.run != PagerRun::kView; }

  void Fail(std::string error) {
    command_.run = PagerRun::kUsageError;
    command_.error = std::move(error);
  }

  void File(const std::string& arg) {
    if (fileSeen_) {
      Fail("only one FILE may be given, not also " + Quoted(arg));
      return;
    }
    fileSeen_ = true;
    // "-" leaves path as it was but still counts as the one FILE, so "- notes" is an error.
    if (arg != "-") command_.path = arg;
  }

  void Long(std::string_view text) {
    const size_t equals = text.find('=');
    // Without an equals sign find returns npos and the name is the whole text. Only the first sign
    // divides, so "--ti=A=B" gives the title "A=B".
    const std::string_view name = text.substr(0, equals);
    const OptionName* option = LongOption(name);
    if (option == nullptr) {
      Fail("unknown option " + Quoted("--" + std::string(name)));
      return;
    }
    const std::string shown = "'--" + std::string(option->name) + "'";
    if (!option->takesText) {
      if (equals != std::string_view::npos) Fail("option " + shown + " takes no argument");
      if (equals == std::string_view::npos) Act(*option, "");
      return;
    }
    if (equals != std::string_view::npos) {
      Act(*option, text.substr(equals + 1));
    } else if (next_ < args_.size()) {
      // The next argument is taken whatever it looks like: "--title --mono" gives the title
      // "--mono" and does not set mono.
      Act(*option, args_[next_++]);
    } else {
      Fail("option " + shown + " needs an argument");
    }
  }

  // A bundle of short options; one that takes a text takes the rest of the bundle, or else the
  // next argument.
  void Short(std::string_view letters) {
    // "-mtLog" sets mono and then the title "Log". In "-hx" help ends the loop before x is looked
    // up, so x is no error.
    for (size_t i = 0; i < letters.size() && !done(); ++i) {
      const OptionName* option = ShortOption(letters[i]);
      if (option == nullptr) {
        Fail("unknown option " + Quoted(std::string("-") + letters[i]));
        return;
      }
      if (!option->takesText) {
        Act(*option, "");
        continue;
      }
      if (i + 1 < letters.size()) {
        Act(*option, letters.substr(i + 1));
      } else if (next_ < args_.size()) {
        Act(*option, args_[next_++]);
      } else {
        Fail("option " + Quoted(std::string("-") + letters[i]) + " needs an argument");
      }
      return;
    }
  }

  void Act(const OptionName& option, std::string_view text) {
    switch (option.option) {
      case Option::kTitle:
        command_.title = text;
        break;
      case Option::kMono:
        command_.mono = true;
        break;
      case Option::kRaw:
        command_.raw = true;
        break;
      case Option::kMarks:
        // -r and -R write the same field, so the later one wins.
        command_.raw = false;
        break;
      case Option::kHelp:
        command_.run = PagerRun::kHelp;
        break;
      case Option::kVersion:
        command_.run = PagerRun::kVersion;
        break;
    }
  }

  std::span<const std::string> args_;
  // Index of the first argument not yet read. Parse moves it on before handling an argument, so a
  // handler that needs a text finds it here and must step past it, or Parse would read the text as
  // an argument of its own.
  size_t next_ = 0;
  bool fileSeen_ = false;
  PagerCommand command_;
};

}  // namespace

PagerCommand ParsePagerCommandLine(std::span<const std::string> arguments) {
  return Parser(arguments).Parse();
}

// Written apart from kOptions, so a change to the options has to be made in both.
std::vector<std::string> PagerHelpText() {
  return {
      "Usage: dorsik [OPTION]... [FILE]",
      "View FILE in a full-screen window: page, scroll and search it with the keyboard",
      "and the mouse. With no FILE, or when FILE is -, view standard input. When",
      "standard output is not a terminal, copy the file to it unchanged.",
      "",
      "  -t, --title=TEXT  show TEXT at the top of the screen",
      "  -m, --mono        the monochrome colours, light grey on black",
      "  -r, --raw         show escape sequences and backspaces as glyphs, as drk does",
      "  -R                show the colours and overstrike in the text (the default)",
      "  +N                open with line N at the top (past the end: the last page)",
      "  -h, --help        show this help and leave",
      "  -V, --version     show the version and leave",
      "  --                end of the options: what follows is the FILE",
      "",
      "Keys: q leaves, Space or f pages down, b pages up, j and k move a line, g or <",
      "goes to the start, G or > to the end, / searches, n and N find the next and the",
      "previous match, h or ? shows the help, Esc asks before leaving; the arrows,",
      "PgUp, PgDn, Home, End, Tab, F1, F3, Shift+F3, F5 and Ctrl+G work as in drk.",
      "",
      "Exit status: 0 when the viewer is left, 1 when the file cannot be opened or",
      "read, 2 for a wrong command line.",
      "",
      "Reports go to the issue tracker of the Dorsik repository; see man dorsik.",
      std::string(kNoticeLine),
  };
}

std::vector<std::string> PagerVersionText() {
  // DORSIK_VERSION has to be a string literal, since it is joined to the literal before it at
  // compile time.
  return {"dorsik (Dorsik) " DORSIK_VERSION, std::string(kNoticeLine)};
}

std::string ShownInMessage(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, which would be negative
    // and so below 0x20 where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string PagerUsageErrorLine(std::string_view error) {
  // The error goes in as it stands; the parser has already passed the argument text in it through
  // Quoted.
  return "dorsik: " + std::string(error) + "; try 'dorsik --help'";
}

}  // namespace drk
