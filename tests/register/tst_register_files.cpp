// Register page files: Save As, save when full, Open and the start-up open,
// with cancelled dialogs, bad files and failing saves.
#include "platform/gui/filedialog.h"
#include "platform/logic/pagestore.h"
#include "register/gui/registerpage.h"
#include "register/logic/linemap.h"
#include "shell/gui/app.h"
#include "shell/gui/mainframe.h"
#include "support/hostilefiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

using namespace TestSupport;

class RegisterFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function, and before every data row of a data-driven
    // one, so each run starts with no documents and a newly built App.
    void init();
    // Called after each test function or row; destroying the App here means no window, timer or
    // dialog stub state carries into the next run.
    void cleanup();

    // Each slot ending in _data only adds columns and rows; Qt Test then runs the slot of the same
    // name without the suffix once per row, fetching the values with QFETCH.
    void saveClearOpenRestoresEveryCell();
    void saveAsNamesAndExtensions_data();
    void saveAsNamesAndExtensions();
    void replacingAnArchivedPageAsksFirst();
    void startUpOpen_data();
    void startUpOpen();
    void openedFullPageBringsTheSavePrompt();
    void cancelledDialogsChangeNothing();
    void badFilesChangeNoCell_data();
    void badFilesChangeNoCell();
    void failedSavesAreReported_data();
    void failedSavesAreReported();
    void theRealDialog();
    void longCellOpensAndSavesWhole();

private:
    // Looked up through the App on every call rather than cached, so it always follows the page
    // the App holds at that moment.
    RegisterPage *reg() const { return m_app->find<RegisterPage>(); }
    // Menu actions are found by their object name among the page's children.
    QAction *menu(const char *name) const { return reg()->findChild<QAction *>(QString::fromLatin1(name)); }
    // Every file these tests write or expect lives directly in the documents folder, which init
    // empties first.
    QString docs(const QString &name) const { return QDir(documentsFolder()).filePath(name); }
    void fillPage();
    // A snapshot of every cell from 1 to LineMap::CellCount, in order; comparing two snapshots
    // shows whether an action changed any cell.
    QStringList allCells() const
    {
        QStringList cells;
        for (int n = 1; n <= LineMap::CellCount; ++n)
            cells << reg()->cellText(n);
        return cells;
    }
    // Truncate drops anything an earlier write left, so the file holds exactly these bytes.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares as empty
    // rather than failing here.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Owned by the test; init replaces it and cleanup resets it.
    std::unique_ptr<App> m_app;
};

void RegisterFilesTest::init()
{
    // Removing the folder first means files left by an earlier test cannot be opened, overwritten
    // or counted by this one.
    QDir(documentsFolder()).removeRecursively();
    m_app = std::make_unique<App>();
    m_app->show(ScreenId::Register);
    // Stops the test at once if the screen shown has no RegisterPage, since every helper goes
    // through reg().
    QVERIFY(reg());
}

void RegisterFilesTest::cleanup()
{
    m_app.reset();
}

// Builds a page with filled cells, empty cells, whitespace and line breaks, so a save and open
// round trip has every kind of text to lose.
void RegisterFilesTest::fillPage()
{
    // Cells 1 to 218, skipping every fifth: 5, 10, …, 215 stay empty, which is 43 cells. Cell 7,
    // for example, gets "c7 " with its trailing space.
    for (int n = 1; n <= 218; ++n) {
        if (n % 5 == 0)
            continue; // some cells stay empty
        reg()->setCellText(n, QStringLiteral("c%1 ").arg(n));
    }
    // Leading and trailing spaces and CR LF pairs inside one cell must come back unchanged after a
    // round trip.
    reg()->setCellText(223, QStringLiteral("  My\r\nown  header\r\n"));
    reg()->setCellText(224, QString());
    // Cell 216 is not a multiple of 5, so this replaces its "c216 " with a number.
    reg()->setCellText(216, QStringLiteral("12.5"));
    // Setting cells can start this timer; stopping it keeps the save prompt from raising an extra
    // dialog in the middle of the test.
    reg()->savePromptTimer()->stop();
}

void RegisterFilesTest::saveClearOpenRestoresEveryCell()
{
    fillPage();
    const QStringList before = allCells();
    // While the stub lives, the answers queued on it are used in order by the dialogs the page
    // raises, and each dialog it stands in for is recorded for last() and count().
    FileDialogStub dialogs;
    // Accepts the name the dialog proposes; the file check below shows that this is CurrentPage
    // with .cbk added.
    dialogs.acceptPreset();
    menu("mnuSave")->trigger();
    QCOMPARE(dialogs.last().title, QStringLiteral("Save cbk (Checkbook) files only"));
    QCOMPARE(dialogs.last().filters.first().pattern, QStringLiteral("*.cbk"));
    // Three filters, matching the three rows of saveAsNamesAndExtensions: .cbk, .Doc and all
    // files.
    QCOMPARE(dialogs.last().filters.size(), 3);
    QVERIFY(QFile::exists(docs(QStringLiteral("CurrentPage.cbk"))));

    // The file holds the page's 225 cells and nothing else.
    PageStore stored;
    QVERIFY(PageFile::load(docs(QStringLiteral("CurrentPage.cbk")), stored));
    // 225 entries: the page's cells and no extra keys.
    QCOMPARE(stored.size(), 225);

    // Clearing and then changing one more cell makes sure that the comparison after the open can
    // only pass if the open restored every cell.
    reg()->clearPage();
    reg()->setCellText(200, QStringLiteral("changed"));
    QVERIFY(allCells() != before);

    dialogs.accept(QStringLiteral("CurrentPage.cbk"));
    menu("mnuOpen")->trigger();
    QCOMPARE(dialogs.last().title, QStringLiteral("CheckBook files only"));
    // The Open dialog proposes Currentpage.cbk with a lowercase p, while the queued answer opens
    // the file that was written as CurrentPage.cbk.
    QCOMPARE(QFileInfo(dialogs.last().fileName).fileName(), QStringLiteral("Currentpage.cbk"));
    QCOMPARE(allCells(), before);
    // After an open, the caption is the full path of the file.
    QCOMPARE(m_app->frame()->caption(), docs(QStringLiteral("CurrentPage.cbk")));

    // Another screen and back: the register's caption again.
    m_app->hide(ScreenId::Register);
    m_app->show(ScreenId::Register);
    // Leaving the screen and coming back drops the file path and shows the register's own caption
    // text.
    QCOMPARE(m_app->frame()->caption(), QStringLiteral("Vezaruzuv Ivovavad Erizode"));
}

void RegisterFilesTest::saveAsNamesAndExtensions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    // With no typed name, the preset is accepted under filter 0, 1 or 2, which give .cbk, .Doc or
    // no extension at all.
    QTest::newRow("preset, checkbook files") << QString() << 0 << "CurrentPage.cbk";
    QTest::newRow("preset, .Doc files") << QString() << 1 << "CurrentPage.Doc";
    QTest::newRow("preset, all files") << QString() << 2 << "CurrentPage";
    // A name that already has an extension keeps it; .cbk is not added even with the .cbk filter
    // chosen.
    QTest::newRow("own extension kept") << "May.txt" << 0 << "May.txt";
    QTest::newRow("working page") << "Currentpage.cbk" << 0 << "Currentpage.cbk";
}

void RegisterFilesTest::saveAsNamesAndExtensions()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    FileDialogStub dialogs;
    // An empty typed name means "take the preset"; otherwise the typed name is entered with the
    // row's filter.
    if (typed.isEmpty())
        dialogs.acceptPreset(filter);
    else
        dialogs.accept(typed, filter);
    menu("mnuSave")->trigger();
    // Exactly one file is in the folder afterwards, under the expected name, so the save left no
    // other file behind.
    QCOMPARE(QDir(documentsFolder()).entryList(QDir::Files), QStringList{written});
}

void RegisterFilesTest::replacingAnArchivedPageAsksFirst()
{
    // Records every message box; answers queued with queue() are handed out in order.
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    reg()->setCellText(2, QStringLiteral("first page"));
    dialogs.acceptPreset();
    // The Command10 button saves an archive copy; its dialog proposes OldPage1, and the file is
    // written as OldPage1.cbk.
    QTest::mouseClick(reg()->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);
    QCOMPARE(QFileInfo(dialogs.last().fileName).fileName(), QStringLiteral("OldPage1"));
    const QByteArray first = readFile(docs(QStringLiteral("OldPage1.cbk")));
    QVERIFY(first.contains("first page"));
    // The first archive goes into an empty folder, so nothing asks before writing it.
    QCOMPARE(boxes.count(), 0);

    // Accepting the preset again: asked, "No" goes back to the dialog, which
    // is then cancelled; the first archived page is whole.
    reg()->setCellText(2, QStringLiteral("second page"));
    // Queued for one click: dialog 2 accepts OldPage1, which already exists, so a Yes/No box asks;
    // "No" reopens the dialog, and dialog 3 is cancelled.
    dialogs.acceptPreset();
    dialogs.cancel();
    boxes.queue(MessageBox::Answer::No);
    QTest::mouseClick(reg()->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().buttons, MessageBox::Buttons::YesNo);
    QVERIFY(boxes.last().text.contains(QStringLiteral("OldPage1.cbk")));
    // One dialog from the first click plus two from this one.
    QCOMPARE(dialogs.count(), 3);
    // Byte for byte the first archive, so a "No" writes nothing.
    QCOMPARE(readFile(docs(QStringLiteral("OldPage1.cbk"))), first);

    // "Yes" replaces it.
    dialogs.acceptPreset();
    boxes.queue(MessageBox::Answer::Yes);
    QTest::mouseClick(reg()->findChild<QPushButton *>(QStringLiteral("Command10")), Qt::LeftButton);
    QVERIFY(readFile(docs(QStringLiteral("OldPage1.cbk"))).contains("second page"));
}

void RegisterFilesTest::startUpOpen_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("loaded");
    // "loaded" is the text expected in cell 4, which each file sets to its own name, so the cell
    // shows which file the start-up open chose.
    QTest::newRow("no working page") << QStringList{} << QString();
    QTest::newRow("working page") << QStringList{"Currentpage.cbk"} << "Currentpage.cbk";
    // Only the capitals differ from Currentpage.cbk, and such a file is still opened when no exact
    // match exists.
    QTest::newRow("other capitals") << QStringList{"CurrentPage.cbk"} << "CurrentPage.cbk";
    // When both spellings exist, the file spelled Currentpage.cbk wins over the other capitals.
    QTest::newRow("exact name first") << QStringList{"CURRENTPAGE.CBK", "Currentpage.cbk"} << "Currentpage.cbk";
    // Without .cbk the name does not count as the working page, and nothing is opened.
    QTest::newRow("no extension is not the working page") << QStringList{"CurrentPage"} << QString();
}

void RegisterFilesTest::startUpOpen()
{
    QFETCH(QStringList, files);
    QFETCH(QString, loaded);
    // Each file gets all 225 NameN keys; only cell 4 holds text.
    for (const QString &name : files) {
        PageStore page;
        for (int n = 1; n <= 225; ++n)
            page.writeProperty(QStringLiteral("Name%1").arg(n), n == 4 ? name : QString());
        QVERIFY(PageFile::save(docs(name), page));
    }
    FileDialogStub dialogs;
    // Called the way the program calls it at start-up, with a stub in place to catch any dialog.
    reg()->openWorkingPage();
    QCOMPARE(dialogs.count(), 0); // no dialog is shown
    QCOMPARE(reg()->cellText(4), loaded);
    // With nothing opened, cell 220 keeps its "Balance" text; a file loaded here has cell 220
    // empty.
    QCOMPARE(reg()->cellText(220), loaded.isEmpty() ? QStringLiteral("Balance") : QString());
}

void RegisterFilesTest::openedFullPageBringsTheSavePrompt()
{
    PageStore page;
    // Cell 216 holds "40", cell 219 is set to "-40" just below, and every other cell is empty.
    for (int n = 1; n <= 225; ++n)
        page.writeProperty(QStringLiteral("Name%1").arg(n), n == 216 ? QStringLiteral("40") : QString());
    page.writeProperty(QStringLiteral("Name219"), QStringLiteral("-40"));
    QVERIFY(PageFile::save(docs(QStringLiteral("Full.cbk")), page));
    // A different cell 216 and a stopped timer mean that whatever the timer does later comes from
    // the open alone.
    reg()->setCellText(216, QStringLiteral("other"));
    reg()->savePromptTimer()->stop();

    FileDialogStub dialogs;
    dialogs.accept(QStringLiteral("Full.cbk"));
    menu("mnuOpen")->trigger();
    QCOMPARE(reg()->cellText(219), QStringLiteral("-40")); // the stored text, not a recomputed one
    // Cell 218 stays as the file has it, empty.
    QCOMPARE(reg()->cellText(218), QString());
    QVERIFY(reg()->savePromptTimer()->isActive());
    // QTRY keeps polling until the timer fires and raises a second dialog: a save dialog proposing
    // OldPage1.
    QTRY_COMPARE(dialogs.count(), 2);
    QVERIFY(dialogs.last().save);
    QCOMPARE(QFileInfo(dialogs.last().fileName).fileName(), QStringLiteral("OldPage1"));
}

void RegisterFilesTest::cancelledDialogsChangeNothing()
{
    fillPage();
    const QStringList before = allCells();
    const QString caption = m_app->frame()->caption();
    FileDialogStub dialogs;
    // One cancel per action below: the open, the save and the save-when-full, each raising one
    // dialog.
    dialogs.cancel();
    menu("mnuOpen")->trigger();
    dialogs.cancel();
    menu("mnuSave")->trigger();
    dialogs.cancel();
    reg()->saveWhenFull();
    QCOMPARE(dialogs.count(), 3);
    QCOMPARE(allCells(), before);
    QCOMPARE(m_app->frame()->caption(), caption);
    // Hidden files are listed too, so not even a temporary file was left behind by a cancelled
    // save.
    QCOMPARE(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void RegisterFilesTest::badFilesChangeNoCell_data()
{
    QTest::addColumn<QString>("kind");
    // Twelve kinds of unreadable or unusable path, each one row.
    for (const char *kind : {"text file", "random bytes", "encrypted card-safe file", "truncated JSON", "JSON array",
                             "number for a string", "missing Name117", "100 MiB file", "folder", "no read permission",
                             "folder that does not exist", "named pipe"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Each branch turns bad.cbk into one kind of bad file; the rest of the test is the same for all of
// them.
void RegisterFilesTest::badFilesChangeNoCell()
{
    QFETCH(QString, kind);
    QString path = docs(QStringLiteral("bad.cbk"));
    if (kind == u"text file") {
        writeFile(path, "Groceries 12.50\r\nRent 800\r\n");
    } else if (kind == u"random bytes" || kind == u"encrypted card-safe file") {
        // 5000 bytes of a fixed sequence, the same on every run; the encrypted kind puts a marker
        // string before the same bytes.
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char((i * 7919 + 13) % 251));
        if (kind == u"encrypted card-safe file")
            bytes.prepend("VANTREL-ENC");
        writeFile(path, bytes);
    } else if (kind == u"truncated JSON") {
        // JSON cut off in the middle of an object.
        writeFile(path, "{\"Name1\": \"100\", \"Name2\"");
    } else if (kind == u"JSON array") {
        // Well-formed JSON whose top level is an array, not the object of NameN keys.
        writeFile(path, "[\"100\"]");
    } else if (kind == u"number for a string" || kind == u"missing Name117") {
        // A page that is otherwise valid: all cells hold "x", except that Name117 is left out for
        // the missing kind, giving 224 keys.
        PageStore page;
        for (int n = 1; n <= 225; ++n)
            if (!(kind == u"missing Name117" && n == 117))
                page.writeProperty(QStringLiteral("Name%1").arg(n), QStringLiteral("x"));
        QVERIFY(PageFile::save(path, page));
        if (kind == u"number for a string") {
            QByteArray bytes = readFile(path);
            // Turns the Name42 string into a JSON number; this relies on the saved text having
            // exactly this spacing around the colon.
            bytes.replace("\"Name42\": \"x\"", "\"Name42\": 42");
            writeFile(path, bytes);
        }
    } else if (kind == u"100 MiB file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing gives a file of 100 × 1024 × 1024 = 104,857,600 bytes without writing any data.
        QVERIFY(f.resize(100 * 1024 * 1024));
    } else if (kind == u"folder") {
        // A folder named bad.cbk in place of a file.
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"no read permission") {
        writeFile(path, "{}");
        // Owner write only, so the file exists but cannot be read.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    } else if (kind == u"named pipe") {
        QVERIFY(HostileFiles::makePipe(path));
    } else {
        // The only kind left is the folder that does not exist: a path inside a missing subfolder.
        path = docs(QStringLiteral("gone/bad.cbk"));
    }
    // Whoever reads the pipe gets a good page; nothing may wait on it.
    PageStore fed;
    for (int n = 1; n <= 225; ++n)
        fed.writeProperty(QStringLiteral("Name%1").arg(n), QStringLiteral("from the pipe"));
    // Only the pipe row creates a feeder; fed() below then shows whether anything read from the
    // pipe.
    std::optional<HostileFiles::PipeFeeder> feeder;
    if (kind == u"named pipe")
        feeder.emplace(path, fed.contents());
    // The page is filled after the bad file is made, so it is the snapshot the failed open must
    // leave alone.
    fillPage();
    const QStringList before = allCells();
    const QString caption = m_app->frame()->caption();
    MessageBoxSpy boxes;
    FileDialogStub dialogs;
    dialogs.accept(path);
    menu("mnuOpen")->trigger();
    QCOMPARE(allCells(), before);
    QCOMPARE(m_app->frame()->caption(), caption);
    // A failed open must not start the save prompt either.
    QVERIFY(!reg()->savePromptTimer()->isActive());
    // One box says why, naming the file.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("The page was not opened.\n\n")),
             qPrintable(boxes.last().text));
    // The path is shown with native separators, so the check converts it the same way.
    QVERIFY2(boxes.last().text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.last().text));
    if (feeder)
        QCOMPARE(feeder->fed(), 0);
    // A save right after it works.
    dialogs.accept(QStringLiteral("after.cbk"));
    menu("mnuSave")->trigger();
    QVERIFY(QFile::exists(docs(QStringLiteral("after.cbk"))));
}

void RegisterFilesTest::failedSavesAreReported_data()
{
    QTest::addColumn<QString>("kind");
    // folder: the folder is read-only; file: Old.cbk itself is read-only; missing: the target sits
    // in a subfolder that does not exist.
    QTest::newRow("read-only folder") << "folder";
    QTest::newRow("read-only file") << "file";
    QTest::newRow("folder that does not exist") << "missing";
}

void RegisterFilesTest::failedSavesAreReported()
{
    QFETCH(QString, kind);
    const QString folder = docs(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(folder));
    QString target = folder + QStringLiteral("/Old.cbk");
    // Known content, so the check below can tell whether a failed save touched the old file.
    writeFile(target, "old page");
    if (kind == u"folder")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    else if (kind == u"file")
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
    else
        target = folder + QStringLiteral("/missing/Old.cbk");

    // Every box is answered Yes, so the replace question for the existing Old.cbk lets the save go
    // on to its write.
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    FileDialogStub dialogs;
    dialogs.accept(target);
    menu("mnuSave")->trigger();
    // Permissions are restored before any check, because a failing QCOMPARE returns at once and
    // the next init must still be able to remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(boxes.last().icon, MessageBox::Icon::Critical);
    QVERIFY(boxes.last().text.startsWith(QStringLiteral("The page was not saved.")));
    QVERIFY(boxes.last().text.contains(QStringLiteral("Old.cbk")));
    QCOMPARE(readFile(folder + QStringLiteral("/Old.cbk")), QByteArray("old page"));
    // Hidden files are listed too, so the failed save left no temporary or partial file next to
    // Old.cbk.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Old.cbk")});
}

// No stub here, so the page shows a real QFileDialog and the test drives it.
void RegisterFilesTest::theRealDialog()
{
    reg()->setCellText(4, QStringLiteral("typed in the real dialog"));
    bool seen = false;
    // trigger() blocks inside the modal dialog's own event loop; a zero-delay single shot runs
    // once that loop is turning, while the dialog is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save cbk (Checkbook) files only"));
        QCOMPARE(dialog->directory().absolutePath(), QDir(documentsFolder()).absolutePath());
        // The file name line edit of Qt's widget-based dialog, found by its object name.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("CurrentPage"));
        name->setText(QStringLiteral("Real"));
        // Return accepts the dialog with the typed name, which lets trigger() return.
        QTest::keyClick(name, Qt::Key_Return);
    });
    menu("mnuSave")->trigger();
    // Proves the lambda ran and actually drove the dialog.
    QVERIFY(seen);
    PageStore page;
    // Typed as Real, saved as Real.cbk: the .cbk filter adds the extension.
    QVERIFY(PageFile::load(docs(QStringLiteral("Real.cbk")), page));
    QCOMPARE(*page.readProperty(QStringLiteral("Name4")), QStringLiteral("typed in the real dialog"));
}

// A cell far longer than a line edit holds by default (32767 characters)
// opens whole and is saved whole: the same bytes.
void RegisterFilesTest::longCellOpensAndSavesWhole()
{
    PageStore page;
    for (int n = 1; n <= LineMap::CellCount; ++n)
        page.writeProperty(PageStore::cellKey(n), QString());
    QString longText;
    // Appends "0 rent ", "1 rent ", … until there are at least 100000 characters, then cuts the
    // text to exactly 100000.
    for (int i = 0; longText.size() < 100000; ++i)
        longText += QStringLiteral("%1 rent ").arg(i);
    longText.truncate(100000);
    const int cell = LineMap::cell(7, LineMap::Description);
    page.writeProperty(PageStore::cellKey(cell), longText);
    const QString path = docs(QStringLiteral("long.cbk"));
    QVERIFY(PageFile::save(path, page));
    // The bytes PageFile wrote; saving through the page must reproduce them exactly.
    const QByteArray bytes = readFile(path);

    FileDialogStub dialogs;
    dialogs.accept(path);
    menu("mnuOpen")->trigger();
    // Checking the length first makes a shortened cell show up as a plain size mismatch.
    QCOMPARE(reg()->cellText(cell).size(), 100000);
    QCOMPARE(reg()->cellText(cell), longText);

    // Yes to the replace question, since long.cbk already exists.
    MessageBoxSpy boxes(MessageBox::Answer::Yes); // yes, replace it
    dialogs.accept(path);
    menu("mnuSave")->trigger();
    // The page's save writes the same bytes that PageFile::save wrote for the same texts.
    QCOMPARE(readFile(path), bytes);
}

VANTREL_TEST_MAIN(RegisterFilesTest)
#include "tst_register_files.moc"
