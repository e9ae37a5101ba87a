/*
 * Turns a DOS-style command tail into a run mode, the lines to print, or the fields of a viewer
 * run. ChooseMode judges a tail by its first character and its ending, while ParseViewerTail cuts
 * it at slashes by calling NextToken until the position they share passes the end. Options are
 * compared in capitals, so their case does not matter, but the file name and title are taken from
 * the tail as typed.
 */
#include "shell/command_line.h"

#include <array>

#include "machine/machine.h"
#include "screen/text_rules.h"

namespace drk {
namespace {

bool EndsWith(std::string_view upperText, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return upperText.size() >= suffix.size() &&
         upperText.substr(upperText.size() - suffix.size()) == suffix;
}

bool IsLeadingFill(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\0';
}

}  // namespace

std::string_view TrimTail(std::string_view rawTail) {
  size_t start = 0;
  while (start < rawTail.size() && (rawTail[start] == ' ' || rawTail[start] == '\t')) ++start;
  // A tail of nothing but blanks gives an empty view. The result points into the caller's
  // characters and owns none.
  return rawTail.substr(start);
}

std::string NextToken(int16_t& position, std::string_view text, std::string_view delimiters) {
  std::string token;
  if (text.empty()) return token;
  // A start beyond the end leaves the position where it was: there is nothing to pass.
  const size_t start = position < 1 ? 1 : static_cast<size_t>(position);
  if (start > text.size()) return token;

  size_t i = start - 1;
  while (i < text.size() && IsLeadingFill(text[i])) token += text[i++];
  for (; i < text.size(); ++i) {
    if (delimiters.find(text[i]) != std::string_view::npos) {
      // i is 0-based and position 1-based, so i + 2 is the character after the delimiter: for
      // "/FOO /MONO" the calls return "", "FOO " and "MONO" and leave position at 2, 7 and 11.
      position = static_cast<int16_t>(i + 2);
      return token;
    }
    token += text[i];
  }
  position = static_cast<int16_t>(text.size() + 1);
  return token;
}

RunMode ChooseMode(std::string_view tail, bool inputToView) {
  if (tail.empty() && inputToView) return RunMode::kViewer;
  const std::string upper = UpperCase(tail);
  // The options count only at the very end of the tail: "/FOO/H" gives the usage text, while "/H "
  // with a blank after it goes to the viewer.
  if (upper.empty() || upper[0] != '/' || EndsWith(upper, "/HELP") || EndsWith(upper, "/H") ||
      EndsWith(upper, "/?")) {
    return RunMode::kUsage;
  }
  if (EndsWith(upper, "/VER") || EndsWith(upper, "/V")) return RunMode::kVersion;
  return RunMode::kViewer;
}

std::vector<std::string> UsageText(std::string_view tail) {
  const std::string upper = UpperCase(tail);
  const bool noSlash = tail.empty() || tail[0] != '/';
  std::vector<std::string> lines;
  if (upper == "/HELP" || upper == "/?") lines.emplace_back("DRK.COM");
  if (tail.empty()) lines.emplace_back("DRK.COM Requires A Command Line Argument!");
  if (noSlash) {
    lines.emplace_back("You Must Begin Your Command Line With A Forward Slash [/]!");
    lines.emplace_back("Your Command Line Was:");
    lines.emplace_back(tail);
  }
  const std::array<std::string_view, 20> rest = {
      "",
      "The Correct Syntax Is:",
      "",
      "  DRK /FILENAME.EXT /TITLE(optional) /MONO(optional)",
      "",
      "DRK.COM Is The Non Memory Resident Version Of Dorsik, The Memory Resident",
      "File Viewing Utility. For More Information Contact:",
      "",
      "     The Dorsik Project (its developers, no single person)",
      "     Company: none, Dorsik is an open-source project",
      "     Street address: none, the project has no postal address",
      "     Town and postal code: none",
      "     Telephone: none, the project takes no calls",
      "     Online: the Dorsik repository and its issue tracker",
      "",
      "DRK.COM is free software under the MIT License: you may use, copy, change",
      "and pass it on, provided the copyright and license notice stay with it.",
      "It comes with no warranty of any kind; see the LICENSE file for the terms.",
      "",
      kNoticeLine,
  };
  for (std::string_view line : rest) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> VersionText() {
  return {"", "DRK.COM - Version 1.2 - 02/19/93", "", std::string(kNoticeLine)};
}

ViewerArguments ParseViewerTail(std::string_view tail) {
  std::array<std::string, 6> fields;
  int16_t position = 1;
  int field = 0;
  do {
    std::string token = NextToken(position, tail, "/");
    // Field 0 is what stands before the first slash, which puts the file name in field 1. Fields
    // past the sixth are still read, so that position reaches the end, but dropped.
    if (field <= 5) fields[field] = std::move(token);
    ++field;
  } while (static_cast<size_t>(position) <= tail.size());

  ViewerArguments args;
  args.fileName = fields[1];
  const size_t nameEnd = fields[1].find_last_not_of(' ');
  // nameEnd is 0 only when the field's one non-blank character is its first, which also means that
  // fields[1][0] exists.
  if (tail.empty() || (nameEnd == 0 && fields[1][0] == '-')) args.fileName = kStandardInputName;
  args.title = CutWithArrow(fields[2], 78);
  const size_t firstNonBlank = fields[2].find_first_not_of(' ');
  if (firstNonBlank != std::string::npos &&
      UpperCase(std::string_view(fields[2]).substr(firstNonBlank)).starts_with("MONO")) {
    args.title.clear();
  }
  if (args.title.empty()) args.title = kDefaultTitle;
  // The whole tail is searched, so "/A/B/MONO" gives the title B and the MONO colours.
  args.colorScheme = UpperCase(tail).find("/MONO") != std::string::npos ? "MONO" : "COLOR";
  return args;
}

}  // namespace drk
