/*
 * Gives each booklet sheet screen its own design table; unloading the unshaded sheet ends the
 * program.
 */
#include "booklet/bookletsheets.h"

#include "shell/app.h"

ShadedBookletSheet::ShadedBookletSheet()
    : BookletSheet(BookletDesign::shaded())
{
}

UnshadedBookletSheet::UnshadedBookletSheet()
    : BookletSheet(BookletDesign::unshaded())
{
}

void UnshadedBookletSheet::onUnload()
{
    app().endProgram();
}
