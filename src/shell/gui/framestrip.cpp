#include "shell/gui/framestrip.h"

#include "platform/gui/controls.h"

FrameStrip::FrameStrip()
    : Screen(Id, Kind::Child)
{
    setBackground(this, Qt::white);
    placeScreen(0, 0, 90, 12450);
}
