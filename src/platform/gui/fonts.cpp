#include "platform/gui/fonts.h"

#include <QStringList>

namespace Fonts {

void installDesignFonts()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Qt tries each substitute in turn and skips the ones not installed, so
    // nothing has to ask the font database here (that would load it before
    // the first window shows).
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("FreeSans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
    QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"), sans);
    // Liberation Sans Narrow and Nimbus Sans Narrow have Arial Narrow's
    // widths; DejaVu Sans Condensed runs wider.
    QFont::insertSubstitutions(QStringLiteral("Arial Narrow"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                                QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Serif"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont design(const QString &family, double pointSize, bool bold)
{
    QStringList families = QFont::substitutes(family);
    if (families.isEmpty())
        families.append(family);
    QFont font(families.first());
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont screenDefault()
{
    return design(QStringLiteral("MS Sans Serif"), 8.25);
}

QFont registerCell()
{
    return design(QStringLiteral("Arial Narrow"), 8.25);
}

} // namespace Fonts
