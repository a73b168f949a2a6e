// Code page 437 <-> Unicode, used only at the edges (dumps, state files, front
// ends, lesson sources). Inside, texts are byte strings of code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vpc::cp437 {

// The Unicode code point shown for a byte (0 shows as a space in dumps).
char32_t to_unicode(uint8_t byte);
// The byte for a code point, if code page 437 has it.
std::optional<uint8_t> from_unicode(char32_t cp);

std::string to_utf8(std::string_view bytes);
// Converts UTF-8 to code page 437; on a character that the code page lacks or on
// malformed UTF-8 returns nullopt and sets *bad_index to the offending byte offset.
std::optional<std::string> from_utf8(std::string_view utf8, size_t* bad_index = nullptr);

void append_utf8(std::string& out, char32_t cp);

}  // namespace vpc::cp437
