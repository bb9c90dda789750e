// Every text of every screen reads against its ground under the desktop's
// light palette and under a dark one (Fusion with a dark scheme): the WCAG
// contrast ratio of its colour to its ground's is at least 4.5. The colours
// are the ones each control paints with: the palette roles it draws its text
// and its ground in, a style sheet's colours included, and where it fills no
// ground of its own, the ground of the control it lies on.
//
// The screens that stand for paper keep their colours under any palette;
// the dialogs, message boxes and file dialogs follow the desktop's.
#include "platform/gui/controls.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"
#include "register/gui/registerpage.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/printservicestub.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace TestSupport;

Q_DECLARE_METATYPE(ScreenId)

namespace {

constexpr double LeastContrast = 4.5;

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// WCAG relative luminance of an opaque colour.
double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark scheme as desktops give Fusion: light text on dark grounds.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor text(0xF0, 0xF0, 0xF0);
    const QColor disabledText(0xA0, 0xA0, 0xA0);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor shown = group == QPalette::Disabled ? disabledText : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, shown);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Text, shown);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, shown);
        p.setColor(group, QPalette::BrightText, Qt::red);
        p.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(group, QPalette::Midlight, QColor(0x46, 0x46, 0x46));
        p.setColor(group, QPalette::Mid, QColor(0x28, 0x28, 0x28));
        p.setColor(group, QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
        p.setColor(group, QPalette::Shadow, QColor(0x14, 0x14, 0x14));
        p.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    }
    return p;
}

QPalette::ColorGroup groupOf(const QWidget *w)
{
    if (!w->isEnabled())
        return QPalette::Disabled;
    return w->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

QColor role(const QWidget *w, QPalette::ColorRole r)
{
    return w->palette().color(groupOf(w), r);
}

// What shows behind a control that fills no ground of its own: the ground
// of the first control under it that does (a window always does).
QColor groundUnder(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow())
            return role(p, p->backgroundRole());
    }
    return {};
}

QColor ownGround(const QWidget *w, QPalette::ColorRole r)
{
    return w->autoFillBackground() ? role(w, w->backgroundRole()) : role(w, r);
}

// One text a control shows (or, for a box, would show as the user types),
// and the colours it is drawn in.
struct Shown {
    QString control; // its objectName
    QString what;
    QColor text;
    QColor ground;
};

QString describe(const QWidget *w, const QString &text)
{
    QString quoted = text.simplified();
    if (quoted.size() > 30)
        quoted = quoted.left(30) + QStringLiteral("...");
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), quoted);
}

QList<Shown> textsOf(QWidget *w)
{
    w->ensurePolished(); // a style sheet's colours are in the palette from here on
    QList<Shown> shown;
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // A box without a frame fills its ground only when told to.
        const QColor ground = edit->hasFrame() || edit->autoFillBackground() ? role(edit, QPalette::Base)
                                                                             : groundUnder(edit);
        shown.append({w->objectName(), describe(w, edit->displayText()), role(edit, QPalette::Text), ground});
    } else if (auto *textEdit = qobject_cast<QTextEdit *>(w)) {
        QWidget *viewport = textEdit->viewport();
        const QColor ground = viewport->autoFillBackground() ? role(viewport, QPalette::Base) : groundUnder(viewport);
        shown.append({w->objectName(), describe(w, textEdit->toPlainText()), role(textEdit, QPalette::Text), ground});
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        if (!label->text().isEmpty()) {
            const QColor ground = label->autoFillBackground() ? role(label, label->backgroundRole())
                                                              : groundUnder(label);
            shown.append({w->objectName(), describe(w, label->text()), role(label, label->foregroundRole()), ground});
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // The current item in Text, the arrow in ButtonText, on the button's face.
        const QColor ground = combo->isEditable() ? role(combo, QPalette::Base) : role(combo, QPalette::Button);
        shown.append({w->objectName(), describe(w, combo->currentText()), role(combo, QPalette::Text), ground});
        shown.append(
            {w->objectName(), describe(w, QStringLiteral("(arrow)")), role(combo, QPalette::ButtonText), ground});
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (!button->text().isEmpty())
            shown.append({w->objectName(), describe(w, button->text()), role(button, QPalette::ButtonText),
                          ownGround(button, QPalette::Button)});
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (!group->title().isEmpty())
            shown.append({w->objectName(), describe(w, group->title()), role(group, QPalette::WindowText),
                          group->autoFillBackground() ? role(group, QPalette::Window) : groundUnder(group)});
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        QWidget *viewport = view->viewport();
        shown.append({w->objectName(), describe(w, QStringLiteral("(items)")), role(view, QPalette::Text),
                      viewport->autoFillBackground() ? role(viewport, QPalette::Base) : groundUnder(viewport)});
    } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
        if (!bar->actions().isEmpty())
            shown.append({w->objectName(), describe(w, bar->actions().constFirst()->text()),
                          role(bar, QPalette::ButtonText), role(bar, QPalette::Window)});
    } else if (auto *menu = qobject_cast<QMenu *>(w)) {
        if (!menu->actions().isEmpty())
            shown.append(
                {w->objectName(), describe(w, menu->title()), role(menu, QPalette::Text), role(menu, QPalette::Base)});
    }
    return shown;
}

// Every text inside `window` the user can see: hidden controls and the
// print-request flags kept outside a screen's own area are left out; the
// screen's menus are in.
QList<Shown> shownTexts(QWidget *window, const QList<QAction *> &menuBarActions = {})
{
    QList<Shown> all;
    const QRect area = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || !area.intersects(QRect(w->mapTo(window, QPoint()), w->size())))
            continue;
        all += textsOf(w);
    }
    for (QAction *action : menuBarActions) {
        if (QMenu *menu = action->menu())
            all += textsOf(menu);
    }
    return all;
}

// Texts the screens' design colours give too little contrast whatever the
// palette: they are left as designed, and checked to be just so.
struct DesignException {
    const char *screen;
    const char *control;
    QColor text;
    QColor ground;
};

const DesignException DesignExceptions[] = {
    // The faint "Top" marker of the cover, printed light grey on purpose.
    {"frmCheckCover", "Text3", QColor(192, 192, 192), Qt::white},
    // The calendar's Sunday heading, pure red on the window background.
    {"frmCalendar", "Label1", QColor(255, 0, 0), Qt::white},
};

const DesignException *exceptionFor(const QString &screen, const QString &control)
{
    for (const DesignException &e : DesignExceptions) {
        if (screen == QLatin1String(e.screen) && control == QLatin1String(e.control))
            return &e;
    }
    return nullptr;
}

// The texts among `shown` (on the screen or window `owner`) too faint to
// read, and the design exceptions not in their design colours.
QStringList faintAmong(const QList<Shown> &shown, const QString &owner)
{
    QStringList faint;
    for (const Shown &s : shown) {
        if (const DesignException *e = exceptionFor(owner, s.control)) {
            if (s.text != e->text || s.ground != e->ground)
                faint << QStringLiteral("%1: %2 on %3, designed %4 on %5")
                             .arg(s.what, s.text.name(), s.ground.name(), e->text.name(), e->ground.name());
            continue;
        }
        const double ratio = contrast(s.text, s.ground);
        if (!s.ground.isValid() || ratio < LeastContrast)
            faint << QStringLiteral("%1: %2 on %3, contrast %4")
                         .arg(s.what, s.text.name(), s.ground.name())
                         .arg(ratio, 0, 'f', 2);
    }
    return faint;
}

QStringList faintTexts(QWidget *window, const QList<QAction *> &menuBarActions = {})
{
    return faintAmong(shownTexts(window, menuBarActions), window->objectName());
}

bool isPaper(ScreenId id)
{
    return id != ScreenId::Login && id != ScreenId::ChangePassword && id != ScreenId::PagePrinterDialog
        && id != ScreenId::SheetPrinterDialog;
}

} // namespace

class ContrastTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void textsReadUnderAnyPalette_data();
    void textsReadUnderAnyPalette();
    void paperKeepsItsColours_data();
    void paperKeepsItsColours();
    void dialogsFollowTheDesktop_data();
    void dialogsFollowTheDesktop();
    void boxesAndFileDialogsFollowTheDesktop_data();
    void boxesAndFileDialogsFollowTheDesktop();

private:
    enum Which { PaperScreens = 1, Dialogs = 2, AllScreens = PaperScreens | Dialogs };
    void addScreens(const QStringList &palettes, Which which);
    void usePalette(const QString &name);
    Screen *open(ScreenId id);

    QPalette m_light;
    std::unique_ptr<App> m_app;
    std::unique_ptr<PrintServiceStub> m_printers;
    std::unique_ptr<MessageBoxSpy> m_boxes;
};

void ContrastTest::initTestCase()
{
    const QStyle *style = QApplication::style();
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    QCOMPARE(style->name(), QStringLiteral("fusion"));
    m_light = QApplication::palette();
    // The desktop's light palette reads, and the dark one is dark.
    QVERIFY(contrast(m_light.color(QPalette::Text), m_light.color(QPalette::Base)) >= LeastContrast);
    QVERIFY(luminance(darkPalette().color(QPalette::Base)) < 0.05);
}

void ContrastTest::init()
{
    m_printers = std::make_unique<PrintServiceStub>(QStringList{QStringLiteral("Office Laser")},
                                                    QStringLiteral("Office Laser"));
    m_boxes = std::make_unique<MessageBoxSpy>();
}

void ContrastTest::cleanup()
{
    m_app.reset();
    m_boxes.reset();
    m_printers.reset();
    QApplication::setPalette(m_light);
}

void ContrastTest::usePalette(const QString &name)
{
    QApplication::setPalette(name == QLatin1String("dark") ? darkPalette() : m_light);
    // Made after the palette, as a program started on such a desktop.
    m_app = std::make_unique<App>();
}

Screen *ContrastTest::open(ScreenId id)
{
    // The child screens live in the frame, as the register's buttons show them.
    m_app->show(ScreenId::Register);
    if (id == ScreenId::PagePrinterDialog)
        static_cast<RegisterPage *>(m_app->find(ScreenId::Register))->print();
    else
        m_app->show(id);
    return m_app->find(id);
}

void ContrastTest::addScreens(const QStringList &palettes, Which which)
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<ScreenId>("id");
    for (const QString &palette : palettes) {
        for (ScreenId id : DesignScreens) {
            if (!(which & (isPaper(id) ? PaperScreens : Dialogs)))
                continue;
            QTest::addRow("%s %s", qPrintable(palette), qPrintable(screenName(id))) << palette << id;
        }
    }
}

void ContrastTest::textsReadUnderAnyPalette_data()
{
    addScreens({QStringLiteral("light"), QStringLiteral("dark")}, AllScreens);
}

void ContrastTest::textsReadUnderAnyPalette()
{
    QFETCH(QString, palette);
    QFETCH(ScreenId, id);
    usePalette(palette);
    Screen *screen = open(id);
    QVERIFY(screen);
    QVERIFY(!shownTexts(screen).isEmpty());
    QStringList faint = faintTexts(screen, screen->menuBarActions());
    // The frame's menu bar, with this screen's menus in it.
    if (screen->isChild())
        faint += faintAmong(textsOf(m_app->frame()->menuBar()), m_app->frame()->objectName());
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
}

void ContrastTest::paperKeepsItsColours_data()
{
    addScreens({QStringLiteral("dark")}, PaperScreens);
}

void ContrastTest::paperKeepsItsColours()
{
    QFETCH(ScreenId, id);
    auto colours = [this, id](const QString &palette) {
        usePalette(palette);
        QStringList all;
        for (const Shown &s : shownTexts(open(id)))
            all << QStringLiteral("%1: %2 on %3").arg(s.what, s.text.name(), s.ground.name());
        m_app.reset();
        return all;
    };
    const QStringList light = colours(QStringLiteral("light"));
    const QStringList dark = colours(QStringLiteral("dark"));
    QVERIFY(!light.isEmpty());
    QCOMPARE(dark, light);
}

void ContrastTest::dialogsFollowTheDesktop_data()
{
    addScreens({QStringLiteral("dark")}, Dialogs);
}

void ContrastTest::dialogsFollowTheDesktop()
{
    QFETCH(ScreenId, id);
    usePalette(QStringLiteral("dark"));
    Screen *screen = open(id);
    QVERIFY(screen);
    const QPalette dark = darkPalette();
    QCOMPARE(screen->palette().color(QPalette::Window), dark.color(QPalette::Window));
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w))
            QCOMPARE(w->palette().color(QPalette::Base), dark.color(QPalette::Base));
        if (qobject_cast<QAbstractButton *>(w))
            QCOMPARE(w->palette().color(QPalette::Button), dark.color(QPalette::Button));
    }
}

void ContrastTest::boxesAndFileDialogsFollowTheDesktop_data()
{
    QTest::addColumn<bool>("fileDialog");
    QTest::newRow("message box") << false;
    QTest::newRow("file dialog") << true;
}

void ContrastTest::boxesAndFileDialogsFollowTheDesktop()
{
    QFETCH(bool, fileDialog);
    m_boxes.reset(); // the real message box
    usePalette(QStringLiteral("dark"));
    Screen *page = open(ScreenId::Register);
    QVERIFY(page);

    // Looked at while it waits for the user, from a paper screen.
    QStringList faint;
    QColor window;
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        seen = true;
        window = shown->palette().color(QPalette::Window);
        faint = faintTexts(shown);
        if (auto *dialog = qobject_cast<QDialog *>(shown))
            dialog->reject();
    });
    if (fileDialog) {
        CommonDialog dialog;
        dialog.title = QStringLiteral("CheckBook files only");
        dialog.showOpen(page);
    } else {
        MessageBox::show(page, RegisterPage::HelpText, MessageBox::appTitle());
    }
    QVERIFY(seen);
    QCOMPARE(window, darkPalette().color(QPalette::Window));
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
}

VANTREL_TEST_MAIN(ContrastTest)
#include "tst_contrast.moc"
