/*
 * Builds a child screen with a white background, placed through placeScreen like Form3.
 */
#include "shell/framestrip.h"

#include "platform/controls.h"

FrameStrip::FrameStrip()
    : Screen(Id, Kind::Child)
{
    setBackground(this, Qt::white);
    placeScreen(0, 0, 90, 12450);
}
