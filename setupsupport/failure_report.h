// What setup and uninstall say about a failure that ended their work: one text and the caption
// of the message box that shows it. Call inside a catch block (catch (...)): the exception being
// handled is told apart there.
//
//   WinException     "<message>, Error <code>"        caption "Exception"
//   FileException    "<code text>: \"<file>\""        caption "Error"
//   std::bad_alloc   "Out of memory, Error <ENOMEM>"  caption "Exception"
//   anything else    "Unknown"                        caption "Exception"
#pragma once

#include <string>

namespace kavrik::setupsupport {

struct FailureReport {
    enum class Kind { System, File, OutOfMemory, Unknown };
    Kind kind = Kind::Unknown;
    std::string text;
    const char* caption = "";
};

FailureReport ReportCurrentException();

}  // namespace kavrik::setupsupport
