/*
 * Provides printf-style formatting into a std::string. Also produces a display form of text in
 * which control bytes and other non-printing bytes are shown as tags.
 */
#include "protocol/printf_text.h"

#include <algorithm>
#include <array>

#include <cstdarg>
#include <cstdio>

namespace kavrik::protocol {

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it runs on a copy because vsnprintf consumes the argument
    // list. A negative or zero result gives an empty string.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        text.resize(static_cast<std::size_t>(needed));
        // Passing size() + 1 lets vsnprintf write its terminating NUL into the string's own
        // terminator slot.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    return text;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string ShowControlCharacters(std::string_view text) {
    static constexpr std::array<const char*, 32> kControls = {
        "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>", "<BS>",  "\t",    "\n",
        "<VT>",  "<FF>",  "\r",    "<SO>",  "<SI>",  "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>",
        "<SYN>", "<ETB>", "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};
    const auto harmless = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Printable ASCII, bytes from 0xA0 up, and tab, newline and CR all pass through unchanged,
        // so the table entries for those three are never used.
        return (b >= 0x20 && b < 0x7F) || b >= 0xA0 || c == '\t' || c == '\n' || c == '\r';
    };
    // Text with nothing to replace is returned as a plain copy, without building it byte by byte.
    if (std::all_of(text.begin(), text.end(), harmless)) return std::string(text);
    std::string shown;
    shown.reserve(text.size() + 16);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (harmless(c)) {
            shown += c;
        } else if (b < kControls.size()) {
            shown += kControls[b];
        } else if (b == 0x7F) {
            shown += "<DEL>";
        } else {
            // Bytes 0x80..0x9F, which the table does not cover, are shown in hex, e.g. 0x85 gives
            // "<85>".
            shown += Format("<%02X>", b);
        }
    }
    return shown;
}

}  // namespace kavrik::protocol
