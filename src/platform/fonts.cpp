/*
 * Maps the font families the forms were designed with to families installed on the system, and
 * builds fonts by family, point size and weight. installDesignFonts() registers the substitutions
 * once per process.
 */
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Fonts {

namespace {

// Only candidates that are installed are registered, matched without regard to case and kept in
// the candidates' order. When none is installed, the family is left without a substitution.
void substitute(const QString &designFamily, const QStringList &candidates)
{
    const QStringList available = QFontDatabase::families();
    QStringList found;
    for (const QString &candidate : candidates) {
        if (available.contains(candidate, Qt::CaseInsensitive))
            found << candidate;
    }
    if (!found.isEmpty())
        QFont::insertSubstitutions(designFamily, found);
}

} // namespace

void installDesignFonts()
{
    // Later calls return at once, so the substitutions are never registered twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")};
    substitute(QStringLiteral("MS Sans Serif"), sans);
    substitute(QStringLiteral("Arial"), sans);
    substitute(QStringLiteral("Small Fonts"), sans);
    substitute(QStringLiteral("Arial Narrow"),
               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                QStringLiteral("Liberation Sans")});
    substitute(QStringLiteral("Verdana"),
               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    substitute(QStringLiteral("MS Serif"),
               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont design(const QString &family, double pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont screenDefault()
{
    // The family is mapped to an installed sans family by installDesignFonts().
    return design(QStringLiteral("MS Sans Serif"), 8.25);
}

} // namespace Fonts
