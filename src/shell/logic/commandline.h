#pragma once

#include <optional>
#include <ostream>

// The program takes no arguments of its own but --help and --version; Qt's
// own options (-platform, -style, -display, ...) pass through to
// QApplication. Everything here runs before QApplication exists, so it needs
// no display and takes no lock.
namespace CommandLine {

// Answers --help and --version on `out`, and refuses anything that is
// neither one of these nor an option of Qt's with a short usage on `err`.
// Returns the exit status when the program should end here, or nothing when
// it should start.
std::optional<int> answer(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

} // namespace CommandLine
