/*
 * Prints a small screen of controls to a PDF and inspects the result with the poppler tools to
 * check the print. Positions given in twips must come out at 1440 per inch of paper, whatever the
 * screen resolution and whether the screen is shown. Each copy must be one page, text must stay
 * text, no raster images may appear, and hidden controls must be left out. Fixture builds the
 * screen. init skips every test when the tools are missing, and cleanup resets the resolution
 * override that a data row sets.
 */
#include "platform/gui/controls.h"
#include "platform/gui/printing.h"
#include "platform/gui/twips.h"
#include "support/pdftools.h"
#include "support/testsupport.h"

#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

namespace {

// A horizontal line across the whole widget, one pixel thick.
class HorizontalLine : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Draws with a one-pixel pen along the widget's top row, from x 0 to its full width, so the
    // printed line's length shows the widget's printed width.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(0, 0, width(), 0);
    }
};

// A small screen with one control of each kind, a hidden button and a hidden
// panel with a label inside.
struct Fixture {
    // The screen is the Qt parent of every control built below, so destroying it with the fixture
    // also destroys them.
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();

    Fixture()
    {
        setBackground(screen.get(), Qt::white);
        // Arguments are x, y, width and height in twips: 8640 by 5760 is six by four inches.
        Twips::place(screen.get(), 0, 0, 8640, 5760);
        // One inch from the left, a quarter inch down and two inches wide: the test later looks
        // for exactly this line in the rendered page.
        Twips::place(new HorizontalLine(screen.get()), 1440, 360, 2880, 30);
        auto *box = new TextBox(screen.get());
        box->setText(QStringLiteral("Typedbox"));
        Twips::place(box, 1440, 1440, 2000, 315);
        auto *multi = new MultiLineTextBox(screen.get());
        multi->setText(QStringLiteral("Firstline\r\nSecondline"));
        Twips::place(multi, 4320, 1440, 2000, 600);
        Twips::place(new CommandButton(QStringLiteral("Shownbutton"), screen.get()), 1440, 2400, 1500, 500);
        auto *hidden = new CommandButton(QStringLiteral("Hiddenbutton"), screen.get());
        Twips::place(hidden, 4320, 2400, 1500, 500);
        // Hidden after placing, so its text must not reach the PDF.
        hidden->hide();
        Twips::place(new Label(QStringLiteral("Labeltext"), screen.get()), 2880, 3600, 1500, 300);
        auto *panel = new QWidget(screen.get());
        Twips::place(panel, 4320, 3600, 2000, 1000);
        // The label itself is not hidden; only its parent panel is, so leaving it out needs the
        // hidden state of ancestors to count.
        Twips::place(new Label(QStringLiteral("Insidehidden"), panel), 0, 0, 1500, 300);
        panel->hide();
    }
};

} // namespace

class PrintingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void printsTheImageAtDesignScale_data();
    void printsTheImageAtDesignScale();
    void pictureIsVectorAndLeavesOutHiddenControls();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PrintingTest::init()
{
    if (!PdfTools::available())
        QSKIP("poppler-utils (pdftotext, pdfinfo, pdfimages, pdftoppm) are not installed");
    m_dir = std::make_unique<QTemporaryDir>();
}

void PrintingTest::cleanup()
{
    Twips::setLogicalDpiForTesting(0);
}

void PrintingTest::printsTheImageAtDesignScale_data()
{
    QTest::addColumn<double>("screenDpi");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("copies");
    QTest::newRow("96 dpi, shown, one copy") << 96.0 << true << 1;
    QTest::newRow("96 dpi, hidden screen, three copies") << 96.0 << false << 3;
    QTest::newRow("120 dpi, shown, two copies") << 120.0 << true << 2;
    QTest::newRow("144 dpi, hidden screen, one copy") << 144.0 << false << 1;
}

// Wherever the screen stands and whatever its resolution, 1440 twips make an
// inch of paper from the corner of the printable area, on every page.
void PrintingTest::printsTheImageAtDesignScale()
{
    QFETCH(double, screenDpi);
    QFETCH(bool, shown);
    QFETCH(int, copies);
    // Set before the fixture is built, so the widgets get their pixel sizes at this resolution.
    Twips::setLogicalDpiForTesting(screenDpi);
    Fixture fixture;
    if (shown)
        fixture.screen->show();

    const QString pdf = m_dir->filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const Result printed = Printing::print(fixture.screen.get(), printer, copies);
    QVERIFY2(printed.ok, qPrintable(printed.error));

    // One page per copy, and each page is checked for every visible text.
    QCOMPARE(PdfTools::pageCount(pdf), copies);
    for (int page = 1; page <= copies; ++page) {
        const QString text = PdfTools::text(pdf, page);
        for (const char *expected : {"Typedbox", "Firstline", "Secondline", "Shownbutton", "Labeltext"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
    }

    // The label's text starts at its left edge, 2880 twips (two inches), and
    // within its height, 3600 ... 3900 twips (a point is 20 twips).
    const QList<PdfTools::Word> words = PdfTools::words(pdf);
    const auto label = std::find_if(words.begin(), words.end(),
                                    [](const PdfTools::Word &w) { return w.text == QLatin1String("Labeltext"); });
    QVERIFY(label != words.end());
    // 2880 twips is 144 points (20 twips per point), with one point of tolerance.
    QVERIFY2(qAbs(label->box.left() - 144.0) < 1.0, qPrintable(QString::number(label->box.left())));
    // Accepts a top between 178 and 195 points: 3600/20 minus 2, up to 3900/20.
    QVERIFY2(label->box.top() > 3600 / 20.0 - 2 && label->box.top() < 3900 / 20.0,
             qPrintable(QString::number(label->box.top())));

    // The line: 2880 twips (two inches) from one inch, a quarter inch down.
    const int dpi = 200;
    // Renders the last page at 200 dpi, so an inch is 200 pixels and the line should be near row
    // 50.
    const QImage page = PdfTools::render(pdf, copies, dpi);
    QVERIFY(!page.isNull());
    PdfTools::Span line;
    int row = 0;
    // Scans rows 47 to 53 and keeps the row whose dark span is longest.
    for (int y = dpi / 4 - 3; y <= dpi / 4 + 3; ++y) {
        if (PdfTools::darkSpan(page, y).length() > line.length()) {
            line = PdfTools::darkSpan(page, y);
            row = y;
        }
    }
    // The span must start near pixel 200 (one inch), be about 400 pixels long (two inches) and lie
    // within two rows of 50.
    QVERIFY2(qAbs(line.first - dpi) <= 2, qPrintable(QString::number(line.first)));
    QVERIFY2(qAbs(line.length() - 2 * dpi) <= 3, qPrintable(QString::number(line.length())));
    QVERIFY(qAbs(row - dpi / 4) <= 2);
}

void PrintingTest::pictureIsVectorAndLeavesOutHiddenControls()
{
    Fixture fixture;
    fixture.screen->show();
    const QString pdf = m_dir->filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(Printing::print(fixture.screen.get(), printer, 1).ok);

    // Buttons, frames and text boxes are drawn, not pasted in as pictures.
    QCOMPARE(PdfTools::imageCount(pdf), 0);
    const QString text = PdfTools::text(pdf);
    QVERIFY(!text.contains(QLatin1String("Hiddenbutton")));
    QVERIFY(!text.contains(QLatin1String("Insidehidden")));
}

VANTREL_TEST_MAIN(PrintingTest)
#include "tst_printing.moc"
