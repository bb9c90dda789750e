// The booklet sheets' pictures as they come out on the screen, at the scale
// this process runs at (ctest runs it at 1 and again at 1.5): the cut marks
// are one picture, and lines of one width are one width.
#include "booklet/gui/bookletart.h"
#include "booklet/gui/bookletsheet.h"
#include "booklet/gui/lineshape.h"
#include "shell/gui/app.h"
#include "support/testsupport.h"

#include <QImage>

#include <memory>

Q_DECLARE_METATYPE(ScreenId)

namespace {

QImage grey(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
}

// The smallest rectangle holding every pixel darker than `threshold`.
QRect inkBounds(const QImage &image, int threshold = 128)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] < threshold)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The lengths of the runs of pixels darker than `threshold` down one column
// (from row `from` on) or along one row.
QList<int> darkRuns(const QImage &image, int column, int row, bool down, int from, int threshold, int margin = 0)
{
    QList<int> runs;
    int run = 0;
    const int end = (down ? image.height() : image.width()) - margin;
    for (int i = from; i < end; ++i) {
        const int x = down ? column : i;
        const int y = down ? i : row;
        if (image.constScanLine(y)[x] < threshold) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
    }
    if (run > 0)
        runs << run;
    return runs;
}

QString listed(const QList<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class BookletArtTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void cutMarksAreOnePicture_data();
    void cutMarksAreOnePicture();
    void rulesOfAPageAreOneWidth_data();
    void rulesOfAPageAreOneWidth();
    void screenLinesAreOneWidth_data();
    void screenLinesAreOneWidth();

private:
    BookletSheet *open(ScreenId id);
    void addSheets();

    std::unique_ptr<TestSupport::MessageBoxSpy> m_boxes;
    std::unique_ptr<App> m_app;
};

void BookletArtTest::init()
{
    m_boxes = std::make_unique<TestSupport::MessageBoxSpy>();
    m_app = std::make_unique<App>();
}

void BookletArtTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
}

BookletSheet *BookletArtTest::open(ScreenId id)
{
    m_app->show(ScreenId::Register);
    m_app->hide(ScreenId::Register);
    m_app->show(id);
    auto *sheet = qobject_cast<BookletSheet *>(m_app->find(id));
    if (sheet)
        sheet->applyStep();
    return sheet;
}

void BookletArtTest::addSheets()
{
    QTest::addColumn<ScreenId>("id");
    QTest::newRow("shaded") << ScreenId::ShadedSheet;
    QTest::newRow("unshaded") << ScreenId::UnshadedSheet;
}

void BookletArtTest::cutMarksAreOnePicture_data()
{
    addSheets();
}

void BookletArtTest::cutMarksAreOnePicture()
{
    QFETCH(ScreenId, id);
    BookletSheet *sheet = open(id);
    QVERIFY(sheet);
    QList<QWidget *> marks;
    for (const char *name :
         {"Picture2", "Picture3", "Picture4", "Picture5", "Label25", "Label26", "Label27", "Label28"})
        marks << sheet->findChild<QWidget *>(QLatin1String(name));
    QCOMPARE(marks.count(nullptr), 0);

    QImage first;
    for (QWidget *mark : std::as_const(marks)) {
        const QImage image = grey(mark);
        // Black on white.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
        const QRect ink = inkBounds(image);
        QVERIFY2(ink.isValid(), qPrintable(mark->objectName()));
        QVERIFY2(!ink.contains(QRect(QPoint(0, 0), image.size())), qPrintable(mark->objectName()));
        // Written upward: taller than wide.
        QVERIFY2(ink.height() > ink.width(), qPrintable(mark->objectName()));
        const QImage word = image.copy(ink.adjusted(-1, -1, 1, 1));
        if (first.isNull())
            first = word;
        else
            QVERIFY2(word == first, qPrintable(mark->objectName() + QStringLiteral(" differs from Picture2")));
    }
}

void BookletArtTest::rulesOfAPageAreOneWidth_data()
{
    QTest::addColumn<ScreenId>("id");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("threshold");
    // The page at full size, with its black rules: on either sheet.
    QTest::newRow("shaded page") << ScreenId::ShadedSheet << QStringLiteral("Picture1") << 32;
    QTest::newRow("unshaded page") << ScreenId::UnshadedSheet << QStringLiteral("Picture1") << 32;
    // The page in small, its rules finer than a pixel drawn a pixel wide and
    // light: on the sheet without shading.
    QTest::newRow("sample front") << ScreenId::UnshadedSheet << QStringLiteral("Picture15") << 250;
    QTest::newRow("sample back") << ScreenId::UnshadedSheet << QStringLiteral("Picture12") << 250;
}

void BookletArtTest::rulesOfAPageAreOneWidth()
{
    QFETCH(ScreenId, id);
    QFETCH(QString, picture);
    QFETCH(int, threshold);
    BookletSheet *sheet = open(id);
    QVERIFY(sheet);
    auto *art = sheet->findChild<ArtPicture *>(picture);
    QVERIFY(art);
    QImage image = grey(art);
    if (art->isUpsideDown())
        image = image.mirrored(true, true);
    // Down the description column, clear of the staple marks, below the
    // headings (the page is 8175 twips high, its header 708), and along
    // line 20; inside the picture's border, whose width is a pixel however
    // small the page. (At full size the grey cents rules, of a width of
    // their own, are lighter than the threshold.)
    const int margin = qCeil(2 * image.devicePixelRatio());
    const int column = image.width() * 2800 / 7800;
    const int top = image.height() * 600 / 8175;
    const int row = image.height() * (708 + 19.5 * 240.8) / 8175;
    const QList<int> across = darkRuns(image, column, 0, true, top, threshold, margin);
    const QList<int> along = darkRuns(image, 0, row, false, margin, threshold, margin);
    QVERIFY2(across.size() == 31, qPrintable(listed(across)));
    QVERIFY2(across.count(across.first()) == across.size(), qPrintable(listed(across)));
    QVERIFY2(along.size() >= 6, qPrintable(listed(along)));
    QVERIFY2(along.count(across.first()) == along.size(), qPrintable(listed(along)));
}

void BookletArtTest::screenLinesAreOneWidth_data()
{
    addSheets();
}

void BookletArtTest::screenLinesAreOneWidth()
{
    QFETCH(ScreenId, id);
    BookletSheet *sheet = open(id);
    QVERIFY(sheet);
    const QImage image = grey(sheet);
    const double ratio = image.devicePixelRatio();
    // The solid lines one pixel wide, measured across their middles.
    QList<int> widths;
    QStringList where;
    for (LineControl *line : sheet->findChildren<LineControl *>()) {
        if (line->isDashDot() || line->borderWidth() != 1 || !line->isVisible())
            continue;
        const QRect r = line->geometry();
        const bool horizontal = r.width() >= r.height();
        // A point near the line's start, where it stands clear of the
        // pictures whose edges it continues.
        const QPoint start = horizontal ? QPoint(r.left() + 4, r.center().y()) : QPoint(r.center().x(), r.top() + 4);
        const int x = qRound(start.x() * ratio);
        const int y = qRound(start.y() * ratio);
        const int from = horizontal ? qMax(0, y - 4) : qMax(0, x - 4);
        QImage strip = horizontal ? image.copy(x, from, 1, 9) : image.copy(from, y, 9, 1);
        const QList<int> runs = darkRuns(strip, 0, 0, horizontal, 0, 32);
        QVERIFY2(runs.size() == 1, qPrintable(line->objectName() + QStringLiteral(": ") + listed(runs)));
        widths << runs.first();
        where << line->objectName() + QLatin1Char('=') + QString::number(runs.first());
    }
    QVERIFY(widths.size() >= 4);
    QVERIFY2(widths.count(widths.first()) == widths.size(), qPrintable(where.join(QLatin1Char(' '))));
}

VANTREL_TEST_MAIN(BookletArtTest)
#include "tst_bookletart.moc"
