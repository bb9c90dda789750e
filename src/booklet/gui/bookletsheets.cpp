/*
 * Binds each booklet sheet to its design data; unloading the unshaded sheet ends the program.
 */
#include "booklet/gui/bookletsheets.h"

#include "shell/gui/app.h"

ShadedBookletSheet::ShadedBookletSheet()
    : BookletSheet(BookletDesign::shaded())
{ }

UnshadedBookletSheet::UnshadedBookletSheet()
    : BookletSheet(BookletDesign::unshaded())
{ }

void UnshadedBookletSheet::onUnload()
{
    app().endProgram();
}
