#pragma once

#include "shell/gui/screen.h"

// The empty white strip the frame shows at its left edge ("Form3").
class FrameStrip : public Screen
{
    Q_OBJECT
public:
    FrameStrip();
};
