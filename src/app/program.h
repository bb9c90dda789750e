#pragma once

class QApplication;

// Starting the program: the application's name, icon, fonts and style, then
// the start-up screen; returns when the program ends.
namespace Program {

// Everything the program needs before its first screen; also used by tests.
void prepare(QApplication &application);
int run(QApplication &application);

} // namespace Program
