// The comma-separated fields of the section records. There is no quoting or escaping, so no
// field can hold a comma.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavrik::setup {

// Every field, in order; a text without a comma is one field.
std::vector<std::string_view> SplitFields(std::string_view record);

// Field `index` (from 0). Past the last field the registry and file-type records give the last
// field again; the shortcut records give an empty text.
enum class PastLastField { RepeatLast, Empty };
std::string_view Field(const std::vector<std::string_view>& fields, std::size_t index, PastLastField rule);

// The bytes of a binary registry value: tokens separated by blanks, tabs, carriage returns or
// line feeds, each read as an unsigned hexadecimal number and cut to its low 8 bits.
std::string ParseBinaryData(std::string_view data);

}  // namespace kavrik::setup
