/*
 * Splits a record into comma-separated fields, picks a field by index with a rule for indexes past
 * the end, and turns a list of hexadecimal tokens into bytes. The fields are views into the text
 * passed in, so that text must outlive them.
 */
#include "setup/record_fields.h"

#include <algorithm>

#include "setup/variable_table.h"

namespace kavrik::setup {

std::vector<std::string_view> SplitFields(std::string_view record) {
    std::vector<std::string_view> fields;
    // An empty record gives one empty field, and a trailing comma gives a trailing empty field:
    // "a," splits to "a" and "".
    while (true) {
        const auto comma = record.find(',');
        fields.push_back(record.substr(0, comma));
        if (comma == std::string_view::npos) break;
        record.remove_prefix(comma + 1);
    }
    return fields;
}

std::string_view Field(const std::vector<std::string_view>& fields, std::size_t index, PastLastField rule) {
    if (index < fields.size()) return fields[index];
    if (rule == PastLastField::Empty || fields.empty()) return {};
    return fields.back();
}

std::string ParseBinaryData(std::string_view data) {
    std::string bytes;
    std::size_t pos = 0;
    while (true) {
        pos = data.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string_view::npos) break;
        // find_first_of gives npos for the last token, and min clamps it to the size so the length
        // end - pos stays right.
        const auto end = std::min(data.find_first_of(" \t\r\n", pos), data.size());
        // Only the low byte is kept: the token "1FF" reads as 0x1FF and gives the byte 0xFF.
        bytes += static_cast<char>(ReadUnsigned(data.substr(pos, end - pos), 16) & 0xFFu);
        pos = end;
    }
    return bytes;
}

}  // namespace kavrik::setup
