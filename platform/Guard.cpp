#include "platform/Guard.h"

#include "platform/Dialogs.h"

#include <QString>
#include <new>
#include <stdexcept>

namespace platform {

void showCurrentException(std::exception_ptr error)
{
    QString message;
    try {
        // Rethrowing lets the catch clauses sort the error by type; bad_alloc comes first because
        // it also derives from std::exception.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    ShowErrorBox(message);
}

} // namespace platform
