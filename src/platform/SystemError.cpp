/*
 * Turns error numbers into messages and into std::error_code values of the generic category. The
 * ErrorReason overload for codes hands that category to the integer one, so both give the same
 * words, and leaves other categories to their own message(). LastErrno builds its result through
 * ErrnoCode.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <system_error>

namespace vantrel {

std::string ErrorReason(int error) {
    if (error == kErrorNotRegularFile) {
        return "Not a regular file";
    }
#ifdef _WIN32
    // The C library of Windows words these its own way; these are the faults the
    // system's codes are mapped to.
    switch (error) {
        case ENOENT:
            return "No such file or directory";
        case EACCES:
            return "Permission denied";
        case EBUSY:
            return "The file is in use by another program";
        case EROFS:
            return "Read-only file system";
        case EEXIST:
            return "File exists";
        case ENOSPC:
            return "No space left on device";
        case EFBIG:
            return "File too large";
        case ENAMETOOLONG:
            return "File name too long";
        case ENOTDIR:
            return "Not a directory";
        case EISDIR:
            return "Is a directory";
        case ENOTEMPTY:
            return "Directory not empty";
        case ELOOP:
            return "Too many levels of symbolic links";
        case ENOMEM:
            return "Cannot allocate memory";
        case EINVAL:
            return "Invalid argument";
        case EIO:
            return "Input/output error";
        default:
            break;
    }
#endif
    return std::error_code(error, std::generic_category()).message();
}

std::string ErrorReason(const std::error_code& error) {
    // The same number can mean something else in another category, so only generic codes may go
    // through the errno wording.
    return error.category() == std::generic_category() ? ErrorReason(error.value())
                                                       : error.message();
}

std::error_code ErrnoCode(int error) {
    return {error, std::generic_category()};
}

std::error_code LastErrno() {
    // Copied first, because a later library call may change errno.
    const int error = errno;
    // A code of 0 would test as "no error", so a failure that left errno at 0 becomes EIO.
    return ErrnoCode(error != 0 ? error : EIO);
}

}  // namespace vantrel
