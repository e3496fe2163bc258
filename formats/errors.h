#pragma once
// Failures that leave a command: the program's one error handler catches
// them, reports them by the place (statement number) and the error number,
// and goes back to the main menu or ends, as the program's rules say.

#include <stdexcept>
#include <string>

namespace orv {

// A run-time failure with the statement number where it arose and the
// error number. Record-manager statuses never become a RunError.
struct RunError : std::runtime_error {
  RunError(int statement_number, int error_number, const std::string& what = "")
      : std::runtime_error(what.empty() ? "run-time error " + std::to_string(error_number) : what),
        statement(statement_number),
        error(error_number) {}
  int statement;
  int error;
};

// Thrown when the program is to end (after its message has been shown).
struct ProgramEnd {
  int exit_status = 0;
};

}  // namespace orv
