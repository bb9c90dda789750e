/*
 * Builds a child screen with a white background and sets its place through placeScreen.
 */
#include "shell/form3.h"

#include "platform/controls.h"

Form3::Form3()
    : Screen(Id, Kind::Child)
{
    setBackground(this, Qt::white);
    placeScreen(0, 0, 90, 12450);
}
