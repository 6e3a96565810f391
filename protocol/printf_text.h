// printf-style formatting into a string returned by value. Every text of the decoder is built
// with these, so the formats read exactly as they are printed.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace kavrik::protocol {

// Formats like snprintf into a string of exactly the needed length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same from a va_list, for functions that take a format of their own.
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The text with its control characters made harmless for a terminal: line feed, carriage
// return and tab stay, the other C0 controls and DEL read as the character line writes them
// ("<ESC>", "<BEL>", "<DEL>"), and C1 controls (0x80..0x9F) as their hex value ("<9B>").
// Received fields can hold anything; a terminal must not take them as commands.
std::string ShowControlCharacters(std::string_view text);

}  // namespace kavrik::protocol
