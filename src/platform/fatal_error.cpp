/*
 * Builds the exception for a failed file operation, with the system's error text in its message.
 */
#include "platform/fatal_error.h"

#include "platform/error_text.h"

namespace mardun {

// The base class is initialised first, so the message is composed before the strings are moved
// into the members.
FatalError::FatalError(std::string operation, std::string file, int error_number)
    : std::runtime_error(operation + " " + file + ": " + SystemErrorText(error_number)),
      operation_(std::move(operation)),
      file_(std::move(file)),
      error_number_(error_number) {}

}  // namespace mardun
