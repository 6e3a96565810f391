// How bytes become the text of a control. Two rules, named for what they do.
#pragma once

#include <QString>

#include <string_view>

namespace kavrik::platform {

// Each byte one character (ISO 8859-1): for text whose bytes carry no encoding of their own.
// Every byte shows, none is lost, and a text that grows never changes what it showed before.
QString Latin1Text(std::string_view bytes);

// UTF-8 where the whole text is valid UTF-8 (a byte-order mark shows too), else each byte one
// character: for texts from files and people, which may be in either.
QString Utf8OrLatin1Text(std::string_view bytes);

}  // namespace kavrik::platform
