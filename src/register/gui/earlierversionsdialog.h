#pragma once

#include "register/logic/pageversions.h"

#include <functional>

class QWidget;

// The list File, "Open an Earlier Version..." chooses from: each version's
// page (its whole name), when it was made, its size and its last balance,
// newest first; copies of unsaved changes are marked as such.
namespace EarlierVersionsDialog {

// The row chosen, or -1 when the user cancels.
int choose(QWidget *parent, const QList<PageVersion> &versions);

// Tests answer in place of the window; an empty handler brings it back.
using Handler = std::function<int(const QList<PageVersion> &)>;
void setHandler(Handler handler);

} // namespace EarlierVersionsDialog
