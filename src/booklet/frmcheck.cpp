/*
 * Two booklet sheets, shaded and unshaded; unloading the unshaded one ends the program.
 */
#include "booklet/frmcheck.h"

#include "shell/app.h"

frmCheck::frmCheck()
    : BookletSheet(BookletDesign::shaded())
{
}

frmCheck5::frmCheck5()
    : BookletSheet(BookletDesign::unshaded())
{
}

void frmCheck5::onUnload()
{
    app().endProgram();
}
