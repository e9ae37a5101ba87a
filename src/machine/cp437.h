// Code page 437: the glyph of every byte as the PC's text mode shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace drk {

// The Unicode code point of the glyph of `code`, with the PC's shapes for the control codes
// (1 is a smiling face, 26 a right arrow, 127 a house). Code 0 shows as a blank.
char32_t Cp437Glyph(uint8_t code);

// The byte whose glyph is `codePoint`, if there is one (the inverse of Cp437Glyph; ASCII maps to
// itself).
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// Bytes of code page 437 as UTF-8 text, each byte as its glyph.
std::string Cp437ToUtf8(const std::string& bytes);

}  // namespace drk
