#pragma once
// A file error the program cannot go on after (a failed read, write, rename after a
// successful open). Thrown where it happens, caught in main: the terminal is restored
// first, then the report is printed and the program ends with kFatalExitCode.
#include <stdexcept>
#include <string>

namespace mardun {

inline constexpr int kFatalExitCode = 3;

class FatalError : public std::runtime_error {
  public:
    FatalError(std::string operation, std::string file, int error_number);

    const std::string& Operation() const { return operation_; }
    const std::string& File() const { return file_; }
    int ErrorNumber() const { return error_number_; }

  private:
    std::string operation_;
    std::string file_;
    int error_number_;
};

// A request to end the program with an exit code (configuration errors, the usage
// text, command-line exports). main catches it like FatalError, so every exit goes
// through the same terminal restore.
struct ExitRequest {
    int code;
};

}  // namespace mardun
