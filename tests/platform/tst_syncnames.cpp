// The names sync tools give conflict copies, and editors' backups: which
// names are copies, of which file, by which tool and when, and which are
// files of their own however much they look like copies.
#include "platform/logic/syncnames.h"

#include <QTest>

using SyncNames::Kind;
using SyncNames::Tool;

// Registering Kind and Tool as metatypes is what lets QTest::addColumn and QFETCH carry these enum
// values in the data rows below.
Q_DECLARE_METATYPE(SyncNames::Kind)
Q_DECLARE_METATYPE(SyncNames::Tool)

class SyncNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void toolNames();
};

void SyncNamesTest::read_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("folder"); // the other names beside it
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("when"); // yyyy-MM-dd[ HH:mm:ss]
    QTest::addColumn<QString>("by");
    // The folder lists matter only for the forms that look like copies but are not marked as
    // conflicts: a device suffix after a hyphen, or "(name v1)". These count as copies only when
    // the plain page sits in the same folder. lowerPage shows that this check ignores case.
    const QStringList none;
    const QStringList page{QStringLiteral("Currentpage.cbk")};
    const QStringList lowerPage{QStringLiteral("currentpage.CBK")};
    // clang-format off
    QTest::newRow("a page")                 << "Currentpage.cbk"      << page << Kind::Plain << Tool::None << "" << "" << "";
    // The six-digit time "101500" is read as 10:15:00 and joined to the date in the "when" column.
    // When the copy names no user, "by" stays empty.
    QTest::newRow("Nextcloud")              << "Currentpage (conflicted copy 2026-12-14 101500).cbk" << none << Kind::ConflictCopy << Tool::Nextcloud << "Currentpage.cbk" << "2026-12-14 10:15:00" << "";
    QTest::newRow("Nextcloud, with a user") << "Currentpage (conflicted copy jane.doe 2026-12-14 101500).cbk" << none << Kind::ConflictCopy << Tool::Nextcloud << "Currentpage.cbk" << "2026-12-14 10:15:00" << "jane.doe";
    QTest::newRow("Nextcloud, no extension") << "Currentpage (conflicted copy 2026-12-14 235959)" << none << Kind::ConflictCopy << Tool::Nextcloud << "Currentpage" << "2026-12-14 23:59:59" << "";
    // The older underscore form gives the same Tool value as the newer one. Its date and time are
    // eight and six digits joined by a hyphen.
    QTest::newRow("ownCloud, older clients") << "Currentpage_conflict-20261214-101500.cbk" << none << Kind::ConflictCopy << Tool::Nextcloud << "Currentpage.cbk" << "2026-12-14 10:15:00" << "";
    QTest::newRow("ownCloud, with a user")  << "Currentpage_conflict-jane-20261214-101500.cbk" << none << Kind::ConflictCopy << Tool::Nextcloud << "Currentpage.cbk" << "2026-12-14 10:15:00" << "jane";
    QTest::newRow("Dropbox")                << "Currentpage (Jane's conflicted copy 2026-12-14).cbk" << none << Kind::ConflictCopy << Tool::Dropbox << "Currentpage.cbk" << "2026-12-14" << "Jane";
    QTest::newRow("Dropbox, a typographic apostrophe") << "Currentpage (Jane’s MacBook’s conflicted copy 2026-12-14).cbk" << none << Kind::ConflictCopy << Tool::Dropbox << "Currentpage.cbk" << "2026-12-14" << "Jane’s MacBook";
    // The "(1)" after the date counts copies made on the same day. It belongs to neither the
    // original name nor the user, so both come out as in the row above.
    QTest::newRow("Dropbox, the second that day") << "Currentpage (Jane's conflicted copy 2026-12-14 (1)).cbk" << none << Kind::ConflictCopy << Tool::Dropbox << "Currentpage.cbk" << "2026-12-14" << "Jane";
    QTest::newRow("Dropbox, no name")       << "Currentpage (conflicted copy 2026-12-14).cbk" << none << Kind::ConflictCopy << Tool::Dropbox << "Currentpage.cbk" << "2026-12-14" << "";
    QTest::newRow("Syncthing")              << "Currentpage.sync-conflict-20261214-101500-ABCDEF7.cbk" << none << Kind::ConflictCopy << Tool::Syncthing << "Currentpage.cbk" << "2026-12-14 10:15:00" << "ABCDEF7";
    QTest::newRow("Syncthing, older")       << "Currentpage.sync-conflict-20261214-101500.cbk" << none << Kind::ConflictCopy << Tool::Syncthing << "Currentpage.cbk" << "2026-12-14 10:15:00" << "";
    // For a copy of a copy, the last marker supplies the time and the device, and the original
    // drops both markers. The first marker's date does not appear anywhere in the result.
    QTest::newRow("Syncthing, of a copy")   << "Currentpage.sync-conflict-20261214-101500-ABCDEF7.sync-conflict-20261215-080000-QRSTUV2.cbk" << none << Kind::ConflictCopy << Tool::Syncthing << "Currentpage.cbk" << "2026-12-15 08:00:00" << "QRSTUV2";
    QTest::newRow("Seafile")                << "Currentpage (SFConflict jane@example.com 2026-12-14-10-15-00).cbk" << none << Kind::ConflictCopy << Tool::Seafile << "Currentpage.cbk" << "2026-12-14 10:15:00" << "jane@example.com";
    // This form carries no date, so "when" stays empty and the device suffix becomes "by". The
    // folder holds the plain page, which is why the name counts as a copy.
    QTest::newRow("OneDrive")               << "Currentpage-DESKTOP-ABC.cbk" << page << Kind::ConflictCopy << Tool::OneDrive << "Currentpage.cbk" << "" << "DESKTOP-ABC";
    QTest::newRow("OneDrive, default name") << "Currentpage-DESKTOP-4F3HJ2K.cbk" << page << Kind::ConflictCopy << Tool::OneDrive << "Currentpage.cbk" << "" << "DESKTOP-4F3HJ2K";
    QTest::newRow("OneDrive, page in other capitals") << "Currentpage-LAPTOP-Q8.cbk" << lowerPage << Kind::ConflictCopy << Tool::OneDrive << "Currentpage.cbk" << "" << "LAPTOP-Q8";
    // The page's own hyphen stays in the original, so only the part after the last hyphen is taken
    // as the device.
    QTest::newRow("OneDrive, page with a hyphen") << "Old-page-JANEPC.cbk" << QStringList{"Old-page.cbk"} << Kind::ConflictCopy << Tool::OneDrive << "Old-page.cbk" << "" << "JANEPC";
    // Unlike the plain device-suffix form, this one is read as a copy with an empty folder.
    QTest::newRow("OneDrive on Linux")      << "Currentpage-laptop-safeBackup-0001.cbk" << none << Kind::ConflictCopy << Tool::OneDrive << "Currentpage.cbk" << "" << "laptop";
    QTest::newRow("Windows Offline Files")  << "Currentpage (Jane v1).cbk" << page << Kind::ConflictCopy << Tool::OfflineFiles << "Currentpage.cbk" << "" << "Jane";

    // Files of their own, however they look.
    QTest::newRow("OneDrive's form, no page beside it") << "Currentpage-DESKTOP-ABC.cbk" << none << Kind::Plain << Tool::None << "" << "" << "";
    // With the page present, a suffix that reads as a number, a year, an ordinary word or "Q1"
    // still leaves the name Plain. "LAPTOP-Q8" in the rows above does count as a device.
    QTest::newRow("a page with a number")    << "Currentpage-2.cbk"      << page << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("a page with a year")      << "Currentpage-2026-12.cbk" << page << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("a page with a word")      << "Currentpage-March.cbk"  << page << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("two capitals are no computer") << "Currentpage-Q1.cbk" << page << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("Offline Files' form, no page beside it") << "Currentpage (Jane v1).cbk" << none << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("a file manager's copy")  << "Currentpage - Copy.cbk" << page << Kind::Plain << Tool::None << "" << "" << "";
    QTest::newRow("a numbered copy")        << "Currentpage (1).cbk"    << page << Kind::Plain << Tool::None << "" << "" << "";
    // The marker's date must be a real calendar day. An impossible one such as 30 February makes
    // the whole name Plain, not a copy with no date.
    QTest::newRow("a day that is none")     << "Currentpage (conflicted copy 2026-02-30 101500).cbk" << none << Kind::Plain << Tool::None << "" << "" << "";
    // An hour of 25 is refused the same way: the name is Plain.
    QTest::newRow("a time that is none")    << "Currentpage.sync-conflict-20261214-256000-ABCDEF7.cbk" << none << Kind::Plain << Tool::None << "" << "" << "";
    // With nothing before the marker there is no original name to give, so the file counts as one
    // of its own.
    QTest::newRow("the marker alone")       << "sync-conflict-20261214-101500.cbk" << none << Kind::Plain << Tool::None << "" << "" << "";

    // Editors' backups.
    QTest::newRow("page~")                  << "Currentpage~.cbk"      << page << Kind::Backup << Tool::None << "" << "" << "";
    // A backup may put the "~" before or after the extension. For every backup row the test
    // expects no tool, original, date or user.
    QTest::newRow("page.cbk~")              << "Currentpage.cbk~"      << page << Kind::Backup << Tool::None << "" << "" << "";
    QTest::newRow("page.orig")              << "Currentpage.orig.cbk"  << page << Kind::Backup << Tool::None << "" << "" << "";
    // "ORIG" in capitals is still a backup, so this suffix is matched without regard to case.
    QTest::newRow("page.cbk.orig")          << "Currentpage.cbk.ORIG"  << page << Kind::Backup << Tool::None << "" << "" << "";
    // clang-format on
}

void SyncNamesTest::read()
{
    QFETCH(QString, name);
    QFETCH(QStringList, folder);
    QFETCH(Kind, kind);
    QFETCH(Tool, tool);
    QFETCH(QString, original);
    QFETCH(QString, when);
    QFETCH(QString, by);
    // The name is appended to its own folder list, so the reader always finds the file itself in
    // the listing it is given.
    const SyncNames::Name read = SyncNames::read(name, folder + QStringList{name});
    QCOMPARE(read.kind, kind);
    QCOMPARE(read.tool, tool);
    // Compared without case because the folder may spell the page differently. In one row it holds
    // "currentpage.CBK" while "Currentpage.cbk" is expected, and either spelling passes.
    QCOMPARE(read.original.compare(original, Qt::CaseInsensitive), 0);
    QCOMPARE(read.by, by);
    // Gives "yyyy-MM-dd", plus " HH:mm:ss" only when a time was read. Date-only rows therefore
    // match a bare date, and an invalid date gives an empty string whatever the time holds.
    const QString seen = read.date.isValid()
        ? read.date.toString(Qt::ISODate) + (read.time.isValid() ? u' ' + read.time.toString(Qt::ISODate) : QString())
        : QString();
    QCOMPARE(seen, when);
}

void SyncNamesTest::toolNames()
{
    QCOMPARE(SyncNames::toolName(Tool::Syncthing), QStringLiteral("Syncthing"));
    QCOMPARE(SyncNames::toolName(Tool::Nextcloud), QStringLiteral("Nextcloud or ownCloud"));
    // Tool::None has no display name: an empty QString, not a placeholder text.
    QCOMPARE(SyncNames::toolName(Tool::None), QString());
}

// Only name parsing is tested, so no widgets or GUI application are needed.
QTEST_GUILESS_MAIN(SyncNamesTest)
#include "tst_syncnames.moc"
