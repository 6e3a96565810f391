#include "setup/record_fields.h"

namespace kavrik::setup {

std::vector<std::string_view> SplitFields(std::string_view record) {
  std::vector<std::string_view> fields;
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

}  // namespace kavrik::setup
