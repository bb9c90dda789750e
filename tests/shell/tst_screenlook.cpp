// What a user sees of every screen, at the scale this process runs at (ctest
// runs it at 1 and again with QT_SCALE_FACTOR=1.5): every text of the
// screens shows whole in its control, the register's cells show the dates,
// numbers and check numbers a user writes whole and on one baseline, every
// control sits at its place, and Enter's button shows that it is.
#include "booklet/gui/bookletsheet.h"
#include "platform/gui/controls.h"
#include "platform/gui/screeninfo.h"
#include "platform/gui/twips.h"
#include "platform/logic/clock.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <memory>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScreenId)
Q_DECLARE_METATYPE(LineMap::Column)

namespace {

// The area a line edit lays its text out in: inside its frame and text
// margins, less the two pixels the line edit keeps free on either side.
QRect textArea(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents
        = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    return contents.adjusted(2, 0, -2, 0);
}

QString describe(const QWidget *w, const QString &text, const QSizeF &needed, const QRectF &room)
{
    return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
        .arg(w->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Empty when a text laid out in `layout` (the width of its longest line and
// the height of its lines) and set at `top` within `area` shows whole: no
// line is wider than the area, and the ink of its glyphs, from the top of
// the highest to the foot of the lowest, stays inside it. (A face standing
// in for a design's may have a taller line than the control, with room
// left below a text without descenders.)
QString fit(const QWidget *w, const QString &text, const QRectF &area, const QSizeF &layout, double top,
            const QFontMetricsF &metrics, Qt::Alignment alignment)
{
    const QRectF ink = metrics.tightBoundingRect(text);
    const double inkTop = top + metrics.ascent() + ink.top();
    const double inkBottom = top + layout.height() - metrics.descent() + ink.bottom();
    if (layout.width() > area.width() || inkTop < area.top() || inkBottom > area.bottom())
        return describe(w, text, QSizeF(layout.width(), inkBottom - inkTop), area);
    // Nor does a control above it on the screen cover it.
    double left = area.left();
    if (alignment & Qt::AlignRight)
        left = area.right() - layout.width();
    else if (alignment & Qt::AlignHCenter)
        left = area.left() + (area.width() - layout.width()) / 2;
    const QRectF shown(left, inkTop, layout.width(), inkBottom - inkTop);
    const QRect onParent = shown.translated(w->pos()).toAlignedRect();
    const QObjectList &siblings = w->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
        auto *above = qobject_cast<QWidget *>(siblings[i]);
        if (above && above->isVisibleTo(w->parentWidget()) && !above->isWindow()
            && above->geometry().intersects(onParent))
            return QStringLiteral("%1 \"%2\" lies under %3").arg(w->objectName(), text, above->objectName());
    }
    return {};
}

double alignedTop(const QRectF &area, double height, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignBottom)
        return area.bottom() - height;
    if (alignment & Qt::AlignVCenter)
        return area.top() + (area.height() - height) / 2;
    return area.top();
}

// Empty when the line edit shows `text` whole, else what is cut off.
QString lineEditFit(const QLineEdit *edit, const QString &text)
{
    const QRect area = textArea(edit);
    const QFontMetricsF metrics(edit->font());
    // As the line edit sets its line: centred on whole pixels.
    const int lineHeight = QFontMetrics(edit->font()).height();
    double top = alignedTop(area, lineHeight, edit->alignment());
    if (edit->alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - lineHeight + 1) / 2;
    return fit(edit, text, area, QSizeF(metrics.horizontalAdvance(text), lineHeight), top, metrics, edit->alignment());
}

QString labelFit(const QLabel *label)
{
    QRect area = label->contentsRect();
    const int m = label->margin();
    area.adjust(m, m, -m, -m);
    const QFontMetricsF metrics(label->font());
    int flags = label->buddy() ? Qt::TextShowMnemonic : 0;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    const QSizeF layout
        = metrics.boundingRect(QRectF(area), flags | Qt::AlignLeft | Qt::AlignTop, label->text()).size();
    return fit(label, label->text(), area, layout, alignedTop(area, layout.height(), label->alignment()), metrics,
               label->alignment());
}

QString buttonFit(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    int flags = Qt::TextShowMnemonic | Qt::AlignCenter;
    // The screens' command buttons wrap their captions.
    if (qobject_cast<const CommandButton *>(button))
        flags |= Qt::TextWordWrap;
    const QFontMetricsF metrics(button->font());
    const QSizeF layout = metrics.boundingRect(QRectF(area), flags, button->text()).size();
    QString shown = button->text();
    shown.remove(QLatin1Char('&'));
    return fit(button, shown, area, layout, alignedTop(area, layout.height(), Qt::AlignVCenter), metrics,
               Qt::AlignCenter);
}

// Every control of the screen that shows a text (line edits, labels,
// buttons), where it does not show it whole.
QStringList clippedTexts(Screen *screen)
{
    QStringList clipped;
    const QRect shown = screen->rect();
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        // Controls the user never sees: hidden ones, and the print-request
        // flags the screens keep outside their own area.
        if (!w->isVisibleTo(screen) || !shown.intersects(QRect(w->mapTo(screen, QPoint()), w->size())))
            continue;
        QString problem;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->echoMode() == QLineEdit::Normal && !edit->text().isEmpty()
                && !qobject_cast<QWidget *>(edit->parent())->inherits("QComboBox"))
                problem = lineEditFit(edit, edit->text());
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!label->text().isEmpty())
                problem = labelFit(label);
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (!button->text().isEmpty())
                problem = buttonFit(button);
        }
        if (!problem.isEmpty())
            clipped << problem;
    }
    return clipped;
}

// Where a control must be on its screen by its design place: its own place
// from the corner of the control holding it, which is itself at its place.
QPoint designedPosition(const QWidget *w, const Screen *screen)
{
    QPoint at;
    for (const QWidget *p = w; p && p != screen; p = p->parentWidget()) {
        if (p->property("vantrelTwips").isValid())
            at += Twips::point(Twips::left(p), Twips::top(p));
    }
    return at;
}

} // namespace

class ScreenLookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void screenTextsShowWhole_data();
    void screenTextsShowWhole();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void registerCellsShowWhole_data();
    void registerCellsShowWhole();
    void dateStampWithoutLocaleIsNumeric_data();
    void dateStampWithoutLocaleIsNumeric();
    void aLineKeepsOneBaseline_data();
    void aLineKeepsOneBaseline();
    void enterButtonsLookDefault_data();
    void enterButtonsLookDefault();

private:
    void addScreens();
    Screen *open(ScreenId id);

    std::unique_ptr<App> m_app;
    std::unique_ptr<PrintServiceStub> m_printers;
    std::unique_ptr<MessageBoxSpy> m_boxes;
};

void ScreenLookTest::initTestCase()
{
    // The scale the process was started with is the one its screens use.
    bool given = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    QCOMPARE(qApp->devicePixelRatio(), given ? scale : 1.0);
    qInfo("device pixel ratio %g", qApp->devicePixelRatio());
}

void ScreenLookTest::init()
{
    // The longest month name, and a day of two digits.
    Clock::setToday(QDate(2026, 9, 13));
    ScreenInfo::setPixelSize(QSize(1600, 1200));
    m_printers = std::make_unique<PrintServiceStub>(
        QStringList{QStringLiteral("VantrelTestPDF"), QStringLiteral("Office Laser")},
        QStringLiteral("VantrelTestPDF"));
    m_boxes = std::make_unique<MessageBoxSpy>();
    m_app = std::make_unique<App>();
}

void ScreenLookTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
    m_printers.reset();
    ScreenInfo::setPixelSize({});
    Clock::setToday({});
}

Screen *ScreenLookTest::open(ScreenId id)
{
    // The child screens live in the frame, as the register's buttons show them.
    m_app->show(ScreenId::Register);
    if (id == ScreenId::PagePrinterDialog)
        static_cast<RegisterPage *>(m_app->find(ScreenId::Register))->print();
    else
        m_app->show(id);
    Screen *screen = m_app->find(id);
    if (auto *sheet = qobject_cast<BookletSheet *>(screen))
        sheet->applyStep(); // the number box shows the slider's offset
    return screen;
}

void ScreenLookTest::addScreens()
{
    QTest::addColumn<ScreenId>("id");
    for (ScreenId id : DesignScreens)
        QTest::newRow(qPrintable(screenName(id))) << id;
}

void ScreenLookTest::screenTextsShowWhole_data()
{
    addScreens();
}

void ScreenLookTest::screenTextsShowWhole()
{
    QFETCH(ScreenId, id);
    Screen *screen = open(id);
    QVERIFY(screen);
    const QStringList clipped = clippedTexts(screen);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

void ScreenLookTest::controlsAtTheirPlaces_data()
{
    addScreens();
}

void ScreenLookTest::controlsAtTheirPlaces()
{
    QFETCH(ScreenId, id);
    Screen *screen = open(id);
    QVERIFY(screen);
    QStringList misplaced;
    int checked = 0;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (!w->property("vantrelTwips").isValid())
            continue;
        ++checked;
        const QPoint designed = designedPosition(w, screen);
        const QSize size = Twips::size(Twips::width(w), Twips::height(w));
        const QPoint actual = w->mapTo(screen, QPoint());
        const QPoint off = actual - designed;
        const QSize grown = w->size() - size;
        if (qAbs(off.x()) > 1 || qAbs(off.y()) > 1 || qAbs(grown.width()) > 1 || qAbs(grown.height()) > 1)
            misplaced << QStringLiteral("%1 at %2,%3 %4x%5, designed %6,%7 %8x%9")
                             .arg(w->objectName())
                             .arg(actual.x())
                             .arg(actual.y())
                             .arg(w->width())
                             .arg(w->height())
                             .arg(designed.x())
                             .arg(designed.y())
                             .arg(size.width())
                             .arg(size.height());
    }
    QVERIFY(checked > 0);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QStringLiteral("\n"))));
}

void ScreenLookTest::registerCellsShowWhole_data()
{
    QTest::addColumn<LineMap::Column>("column");
    QTest::addColumn<QString>("text");
    const QDate day(2026, 12, 13);
    for (const char *locale : {"C", "en_US", "en_GB", "de_DE", "fr_FR"}) {
        const QString stamp = Clock::shortDateText(day, QLocale(QLatin1String(locale)));
        QTest::addRow("stamp %s %s", locale, qPrintable(stamp)) << LineMap::Date << stamp;
    }
    for (const char *typed : {"03/15/2025", "28/12/2026", "28.12.2026", "2026-12-28"})
        QTest::addRow("typed date %s", typed) << LineMap::Date << QString::fromLatin1(typed);
    QTest::newRow("check number") << LineMap::Check << QStringLiteral("9999");
    QTest::newRow("payment") << LineMap::Payment << QStringLiteral("99999.99");
    QTest::newRow("deposit") << LineMap::Deposit << QStringLiteral("99999.99");
    QTest::newRow("balance") << LineMap::Balance << QStringLiteral("-11345.67");
}

void ScreenLookTest::registerCellsShowWhole()
{
    QFETCH(LineMap::Column, column);
    QFETCH(QString, text);
    auto *page = static_cast<RegisterPage *>(open(ScreenId::Register));
    // A plain and a shaded line; line 1 of the check column is the short one.
    for (int line : {1, 2, 31}) {
        auto *cell = qobject_cast<TextBox *>(page->cell(LineMap::cell(line, column)));
        QVERIFY(cell);
        const QSignalBlocker quiet(cell); // no rule rewrites the text
        cell->setText(text);
        const QString clipped = lineEditFit(cell, text);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }
}

void ScreenLookTest::dateStampWithoutLocaleIsNumeric_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("2026-12-13");
    QTest::newRow("POSIX") << QStringLiteral("POSIX") << QStringLiteral("2026-12-13");
    QTest::newRow("en_GB") << QStringLiteral("en_GB") << QStringLiteral("13/12/2026");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("13.12.26");
}

void ScreenLookTest::dateStampWithoutLocaleIsNumeric()
{
    QFETCH(QString, locale);
    QFETCH(QString, stamp);
    QCOMPARE(Clock::shortDateText(QDate(2026, 12, 13), QLocale(locale)), stamp);
}

void ScreenLookTest::aLineKeepsOneBaseline_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("plain") << 1;
    QTest::newRow("shaded") << 2;
    QTest::newRow("last") << 31;
}

void ScreenLookTest::aLineKeepsOneBaseline()
{
    QFETCH(int, line);
    auto *page = static_cast<RegisterPage *>(open(ScreenId::Register));
    QList<TextBox *> cells;
    for (int c = 0; c < LineMap::ColumnCount; ++c) {
        auto *cell = qobject_cast<TextBox *>(page->cell(LineMap::cell(line, LineMap::Column(c))));
        const QSignalBlocker quiet(cell);
        cell->setText(QStringLiteral("8"));
        cells << cell;
    }
    // The bottom of the digit, the lowest row of dark pixels inside each
    // cell's frame, is the same row of the screen in every cell.
    const QImage image = page->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const double ratio = image.devicePixelRatio();
    QList<int> bottoms;
    for (TextBox *cell : std::as_const(cells)) {
        const QRect inner = cell->geometry().adjusted(3, 2, -3, -2);
        const QRect device(QPoint(qCeil(inner.left() * ratio), qCeil(inner.top() * ratio)),
                           QPoint(qFloor(inner.right() * ratio), qFloor(inner.bottom() * ratio)));
        int bottom = -1;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            const uchar *row = image.constScanLine(y);
            for (int x = device.left(); x <= device.right(); ++x) {
                if (row[x] < 96)
                    bottom = y;
            }
        }
        QVERIFY2(bottom >= 0, qPrintable(cell->objectName()));
        bottoms << bottom;
    }
    for (int c = 1; c < bottoms.size(); ++c)
        QVERIFY2(bottoms[c] == bottoms[0],
                 qPrintable(QStringLiteral("%1 ends on row %2, %3 on row %4")
                                .arg(cells[c]->objectName())
                                .arg(bottoms[c])
                                .arg(cells[0]->objectName())
                                .arg(bottoms[0])));
}

void ScreenLookTest::enterButtonsLookDefault_data()
{
    addScreens();
}

void ScreenLookTest::enterButtonsLookDefault()
{
    QFETCH(ScreenId, id);
    Screen *screen = open(id);
    QVERIFY(screen);
    // Where a screen has a default button, Enter presses it
    // and it shows the default frame; no other button shows one.
    QAbstractButton *enter = screen->defaultButton();
    const QHash<ScreenId, QString> designDefaults{
        {ScreenId::ChangePassword, QStringLiteral("cmdChange")},
        {ScreenId::Calculator, QStringLiteral("Command1")},
    };
    for (QPushButton *button : screen->findChildren<QPushButton *>()) {
        const bool designDefault = designDefaults.value(id) == button->objectName();
        QCOMPARE(button->isDefault(), designDefault);
        if (designDefault)
            QCOMPARE(enter, button);
    }
}

VANTREL_TEST_MAIN(ScreenLookTest)
#include "tst_screenlook.moc"
