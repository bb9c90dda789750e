#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class App;
class Screen;

// Which screen. The program's list of screens (app/screens.h and
// app/screens.cpp) names every id and says what each one is; the shell and
// the screens pass ids around without knowing the list.
enum class ScreenId : int;

// What App and the screens ask of the program's list of screens. Defined
// there, in app/screens.cpp, the one place that knows every screen.
namespace ScreenList {

// The screen shown at start (the login).
ScreenId startScreen();
// The screen the main frame shows at its left edge when it is made.
ScreenId frameStrip();
// Creates the screen with its design-time contents; nullptr for an id the
// list does not have.
std::unique_ptr<Screen> create(ScreenId id);
// Connects a screen App has just created to the other screens: screens
// tell each other things through signals, and only the list knows who
// listens. Run by App for every new screen, from create() or a test's
// factory, before its load rule; a screen that is not of the list's class
// for its id is left unconnected.
void wire(App &app, Screen &screen);
// The printer dialog the screen's print command goes through; none for a
// screen that does not print.
std::optional<ScreenId> printerDialog(ScreenId id);
// The screens a printer dialog serves, in the order it serves them.
std::vector<ScreenId> servedBy(ScreenId dialog);

} // namespace ScreenList

// The screen's objectName ("frmCheck2", ...): its name in the program's
// texts and for accessibility tools. Empty for an id the list does not have.
QString screenName(ScreenId id);
