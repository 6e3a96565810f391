// Control texts: the record's line breaks are LF CR; a label wants LF alone.
#pragma once

#include <QString>

#include <string>

namespace kavrik::uninstall {

QString ControlText(const std::string& text);

}  // namespace kavrik::uninstall
