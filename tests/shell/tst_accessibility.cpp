// What assistive technology is told about the screens, through Qt's own
// accessibility interfaces: every button, menu item and input has a name,
// the print-request flags are not offered, the computed balance cells read
// as read-only, and names made from captions read as the caption shows.
// (tests/accessibility checks the register over the real AT-SPI bus.)
#include "platform/gui/controls.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenuBar>

#include <functional>
#include <memory>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScreenId)

namespace {

// The roles of what a user presses, picks or types into.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::MenuItem: return true;
    default: return false;
    }
}

QString describe(QAccessibleInterface *iface)
{
    const QObject *object = iface->object();
    return QStringLiteral("%1 %2 (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString())
        .arg(int(iface->role()));
}

// Every interface under `iface`, depth first, as a screen reader walks it;
// also where a parent and its child disagree on the child's place.
void walk(QAccessibleInterface *iface, const std::function<void(QAccessibleInterface *)> &visit,
          QStringList &inconsistent)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child) {
            inconsistent << QStringLiteral("%1: no child %2").arg(describe(iface)).arg(i);
            continue;
        }
        if (iface->indexOfChild(child) != i)
            inconsistent << QStringLiteral("%1 is child %2 of %3, which says %4")
                                .arg(describe(child))
                                .arg(i)
                                .arg(describe(iface))
                                .arg(iface->indexOfChild(child));
        visit(child);
        walk(child, visit, inconsistent);
    }
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void everyControlHasAName_data();
    void everyControlHasAName();
    void computedCellsAreReadOnly();
    void captionsAsNames_data();
    void captionsAsNames();

private:
    Screen *open(ScreenId id);

    std::unique_ptr<App> m_app;
    std::unique_ptr<PrintServiceStub> m_printers;
    std::unique_ptr<MessageBoxSpy> m_boxes;
};

void AccessibilityTest::init()
{
    m_printers = std::make_unique<PrintServiceStub>(QStringList{QStringLiteral("Office Laser")},
                                                    QStringLiteral("Office Laser"));
    m_boxes = std::make_unique<MessageBoxSpy>();
    m_app = std::make_unique<App>();
}

void AccessibilityTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
    m_printers.reset();
}

Screen *AccessibilityTest::open(ScreenId id)
{
    m_app->show(ScreenId::Register);
    if (id == ScreenId::PagePrinterDialog)
        static_cast<RegisterPage *>(m_app->find(ScreenId::Register))->print();
    else
        m_app->show(id);
    return m_app->find(id);
}

void AccessibilityTest::everyControlHasAName_data()
{
    QTest::addColumn<ScreenId>("id");
    for (ScreenId id : DesignScreens)
        QTest::newRow(qPrintable(screenName(id))) << id;
    for (ScreenId id : LaterScreens)
        QTest::newRow(qPrintable(screenName(id))) << id;
}

void AccessibilityTest::everyControlHasAName()
{
    QFETCH(ScreenId, id);
    Screen *screen = open(id);
    QVERIFY(screen);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(screen);
    QVERIFY(root);

    QStringList unnamed;
    QStringList inconsistent;
    QList<QObject *> offered;
    int controls = 0;
    int menuItems = 0;
    auto visit = [&](QAccessibleInterface *iface) {
        offered << iface->object();
        // A screen reader offers what is on view (hidden controls, such as
        // the scroll bars a box keeps switched off, are left out) and the
        // items of a closed menu, which it reads when the menu opens.
        if (!isControl(iface->role()) || (iface->state().invisible && iface->role() != QAccessible::MenuItem))
            return;
        ++controls;
        if (iface->role() == QAccessible::MenuItem)
            ++menuItems;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << describe(iface);
    };
    walk(root, visit, inconsistent);
    // A child screen's menus are in the frame's menu bar while it is in front.
    if (screen->isChild()) {
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(m_app->frame()->menuBar());
        QVERIFY(bar);
        QCOMPARE(bar->childCount(), int(screen->menuBarActions().size()));
        walk(bar, visit, inconsistent);
        QVERIFY(menuItems > bar->childCount()); // the items inside the menus too
    }
    QVERIFY(controls > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    QVERIFY2(inconsistent.isEmpty(), qPrintable(inconsistent.join(QLatin1Char('\n'))));

    // The print-request flag, outside the screen's area, is not offered.
    if (QAbstractButton *flag = screen->printFlag()) {
        QVERIFY(!offered.contains(flag));
        QCOMPARE(root->indexOfChild(QAccessible::queryAccessibleInterface(flag)), -1);
    }
}

void AccessibilityTest::computedCellsAreReadOnly()
{
    auto *page = static_cast<RegisterPage *>(open(ScreenId::Register));
    page->setCellText(LineMap::OpeningBalance, QStringLiteral("850"));
    page->setCellText(LineMap::cell(1, LineMap::Payment), QStringLiteral("42.50"));

    // The balance the program wrote: read-only, said to be computed, and
    // its text read as any cell's.
    QWidget *balance = page->cell(LineMap::cell(1, LineMap::Balance));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(balance);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Line 1, Balance"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Computed"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("807.5"));
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 5);
    QCOMPARE(text->text(0, 5), QStringLiteral("807.5"));
    QCOMPARE(text->text(1, 3), QStringLiteral("07"));
    int start = -1;
    int end = -1;
    QString word = text->textAtOffset(2, QAccessible::WordBoundary, &start, &end);
    QVERIFY(!word.isEmpty());
    text->setSelection(0, 0, 3);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    // The characters stand left to right inside the cell.
    const QRect first = text->characterRect(0);
    const QRect last = text->characterRect(4);
    QVERIFY(first.isValid() && last.isValid());
    QVERIFY(first.left() < last.left());
    const QRect cell(balance->mapToGlobal(QPoint()), balance->size());
    QVERIFY(cell.contains(first) && cell.contains(last));

    // Every other cell of the line is for typing.
    for (int c = 0; c < LineMap::Balance; ++c) {
        QAccessibleInterface *other = QAccessible::queryAccessibleInterface(
            page->cell(LineMap::cell(1, LineMap::Column(c))));
        QVERIFY(other);
        QVERIFY(other->state().editable);
        QVERIFY(!other->state().readOnly);
    }
}

void AccessibilityTest::captionsAsNames_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("lines and blanks") << QStringLiteral(" Chk.\r\n No.\r\n") << QStringLiteral("Chk. No.");
    QTest::newRow("leading blanks") << QStringLiteral(
        "                                            \r\n         Description of Transaction\r\n")
                                    << QStringLiteral("Description of Transaction");
    QTest::newRow("signs") << QStringLiteral("+\r\n-\r\n") << QStringLiteral("+ -");
    QTest::newRow("access key") << QStringLiteral("&Save this page when Full")
                                << QStringLiteral("Save this page when Full");
    QTest::newRow("shown ampersand") << QStringLiteral("Save && E&xit") << QStringLiteral("Save & Exit");
    QTest::newRow("blanks inside") << QStringLiteral("Encrypt  File") << QStringLiteral("Encrypt File");
    QTest::newRow("empty") << QString() << QString();
}

void AccessibilityTest::captionsAsNames()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(accessibleCaption(caption), name);
}

VANTREL_TEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
