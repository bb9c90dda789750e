/*
 * Adds rows pairing screen widths on either side of each frame-size step with the size in twips
 * the frame is expected to take there.
 */
#include "support/booklettables.h"

#include <QSize>
#include <QTest>

namespace BookletTables {

void addScreenWidthRows()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QSize>("frame");
    // Below 1024 the frame keeps its size, which the row marks with an invalid QSize.
    QTest::newRow("1023") << 1023 << QSize();
    QTest::newRow("1024") << 1024 << QSize(15400, 11100);
    QTest::newRow("1279") << 1279 << QSize(15400, 11100);
    QTest::newRow("1280") << 1280 << QSize(18400, 13100);
    QTest::newRow("1399") << 1399 << QSize(18400, 13100);
    QTest::newRow("1400") << 1400 << QSize(21000, 15250);
    QTest::newRow("1599") << 1599 << QSize(21000, 15250);
    QTest::newRow("1600") << 1600 << QSize(24000, 17500);
    QTest::newRow("3840") << 3840 << QSize(24000, 17500);
}

} // namespace BookletTables
