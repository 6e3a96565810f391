/*
 * Sorts the exception being handled into a FailureReport by rethrowing it and catching it by type.
 */
#include "setupsupport/failure_report.h"

#include <cerrno>
#include <exception>
#include <new>

#include "setupsupport/file_exception.h"
#include "setupsupport/win_exception.h"

namespace kavrik::setupsupport {

FailureReport ReportCurrentException() {
    try {
        // Rethrows the current exception; with no exception active, throw; calls std::terminate.
        throw;
    } catch (const WinException& e) {
        return {FailureReport::Kind::System, e.ReportText(), WinException::kCaption};
    } catch (const FileException& e) {
        return {FailureReport::Kind::File, e.ReportText(), FileException::kCaption};
    } catch (const std::bad_alloc&) {
        // Out of memory is reported in WinException's form, with ENOMEM as its code.
        return {FailureReport::Kind::OutOfMemory, WinException(win_message::kOutOfMemory, ENOMEM).ReportText(),
                WinException::kCaption};
    } catch (...) {
        return {FailureReport::Kind::Unknown, "Unknown", WinException::kCaption};
    }
}

}  // namespace kavrik::setupsupport
