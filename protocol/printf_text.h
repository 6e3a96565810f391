// printf-style formatting into a string returned by value. Every text of the decoder is built
// with these, so the formats read exactly as they are printed.
#pragma once

#include <string>

namespace kavrik::protocol {

// Formats like snprintf into a string of exactly the needed length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kavrik::protocol
