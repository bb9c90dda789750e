/*
 * Sets up the blank white child screen as a narrow strip.
 */
#include "shell/gui/framestrip.h"

#include "platform/gui/controls.h"

FrameStrip::FrameStrip()
    : Screen(Kind::Child, Look::Paper)
{
    setBackground(this, Qt::white);
    placeScreen(0, 0, 90, 12450);
}
