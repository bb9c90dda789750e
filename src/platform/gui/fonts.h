#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The screens name the classic Windows faces of their design ("MS Sans
// Serif", "Verdana", "Arial", "Small Fonts", ...). installDesignFonts() maps
// those names to the closest faces found on this system once at start-up, so
// QFont("MS Sans Serif") simply works everywhere.
namespace Fonts {

void installDesignFonts();

// A font as the screens name it: family, point size, bold. The font asks
// for the design face's stand-ins in their order, the first one first: a
// face that is not installed would have the font library work out its
// fallbacks before the stand-ins are tried, a good millisecond at start-up.
QFont design(const QString &family, double pointSize, bool bold = false);

// The screens' default font: MS Sans Serif 8.25.
QFont screenDefault();

// The register's cells: the system's small sans serif at its size, 8.25
// points, in the narrow cut of the face standing in for it (Arial Narrow's
// widths). The stand-ins for MS Sans Serif run wider than it; in their
// narrow cut a ten-character date ("28/12/2026", "2026-12-13") shows whole
// in the 870-twip date cell, and a balance such as "-11345.67" in its cell.
QFont registerCell();

} // namespace Fonts

// Colours written in the screens' hexadecimal form &H00BBGGRR&.
namespace Colors {
inline QColor fromBgr(unsigned int bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
} // namespace Colors
