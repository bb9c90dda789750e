/*
 * Runs libofx over a statement in one of two ways. The first is in this process, with the parser
 * given in Control. The second is in a helper process, started by parse() and run through serve().
 * parse() finds the helper, makes a private temporary folder and points the helper's temporary
 * variables and SGML catalog at it. It pipes the statement to the helper's standard input, then
 * polls every 50 ms, handing each chunk of standard output to takeRecords. takeRecords splits the
 * output into length-prefixed QDataStream records: progress counts, one failure, or the parsed
 * result. serve() is the helper's side: it writes the copy and an empty catalog into its working
 * folder, loads the plugin and sends its records through record(). Both sides must agree on the
 * Record kinds, the Qt_6_0 stream version and the field order of the Ofx stream operators.
 */
#include "register/logic/statementchild.h"

#include "platform/logic/plugins.h"
#include "platform/logic/safefile.h"
#include "register/logic/statement.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Found by argument-dependent lookup, where QList's operators look for them.
namespace Ofx {

// Writes the fields in the order operator>> below reads them back; a field added to one must be
// added to the other at the same place, or every later field of the record is read misaligned.
QDataStream &operator<<(QDataStream &out, const Ofx::ParsedStatement &s)
{
    return out << s.libofxAccount << s.accountId << s.bankId << s.type << s.currency << s.ledgerValid
               << s.ledgerBalance;
}

QDataStream &operator>>(QDataStream &in, Ofx::ParsedStatement &s)
{
    return in >> s.libofxAccount >> s.accountId >> s.bankId >> s.type >> s.currency >> s.ledgerValid >> s.ledgerBalance;
}

// The same pairing rule as the statement's operators: this order and that of operator>> must match
// field for field.
QDataStream &operator<<(QDataStream &out, const Ofx::ParsedTransaction &t)
{
    return out << t.libofxAccount << t.bankTransactionId << t.checkNumber << t.payee << t.memo << t.amountValid
               << t.amount;
}

QDataStream &operator>>(QDataStream &in, Ofx::ParsedTransaction &t)
{
    return in >> t.libofxAccount >> t.bankTransactionId >> t.checkNumber >> t.payee >> t.memo >> t.amountValid
        >> t.amount;
}

} // namespace Ofx

namespace StatementChild {

namespace {

// What the helper writes, each a record: its length (4 bytes, big-endian),
// then its kind and contents in a QDataStream.
enum class Record : quint8 {
    Progress = 1, // qint64: transactions read so far
    Failure = 2,  // quint8 Failure, qint32 the system's error number (or 0), QString why
    Parsed = 3,   // Ofx::Parsed
};

// 256 × 2^20 bytes. A length prefix above this makes takeRecords report the stream as garbled
// instead of waiting for that many bytes to arrive.
constexpr quint32 MaxRecord = 256u << 20;
// The copy of the statement in the helper's folder, and its empty catalog.
const char CopyName[] = "statement.ofx";
const char CatalogName[] = "empty.catalog";

// Builds one frame. The payload is streamed first, so its size is known, and a 4-byte big-endian
// length is then put in front. E.g. a Progress record is 1 byte of kind plus 8 of qint64, so its
// frame is the length 9 followed by those 9 bytes.
QByteArray record(Record kind, const std::function<void(QDataStream &)> &fill)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Both ends pin the stream version, so the helper and the program encode QString, QList
        // and the rest the same way.
        out.setVersion(QDataStream::Qt_6_0);
        out << quint8(kind);
        fill(out);
    }
    QByteArray framed(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), framed.data());
    return framed + payload;
}

QString temporaryFolderFull()
{
    return QCoreApplication::translate("StatementReader", "the temporary folder is full (%1).")
        .arg(QDir::toNativeSeparators(QDir::tempPath()));
}

// Why the private folder could not be written.
QString folderProblem(int error)
{
    // ENOSPC and EDQUOT both give the full-folder message; every other error number gets
    // SafeFile's reason.
    if (error == ENOSPC || error == EDQUOT)
        return temporaryFolderFull();
    return QCoreApplication::translate("StatementReader", "the temporary folder (%1) could not be written: %2")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), SafeFile::reason(error));
}

QString readerUnavailable(const QString &why)
{
    return QCoreApplication::translate("StatementReader", "the OFX reader is not available. %1").arg(why);
}

// Whether the folder has room for the statement's copies: this one and the
// OFX library's own.
bool roomFor(const QByteArray &folder, qint64 size)
{
    struct statvfs disk { };
    if (::statvfs(folder.constData(), &disk) != 0)
        return true; // the writes will tell
    const qint64 available = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    // Needs room for twice the statement plus 256 KiB. E.g. a 1 MiB statement needs 2,097,152 +
    // 262,144 = 2,359,296 bytes available. A failing statvfs lets the write go ahead and report
    // the error itself.
    return available >= 2 * size + (256 << 10);
}

// Writes a new file, readable by the user alone; 0 when it was written
// whole, else the system's error number.
int writeNew(const QByteArray &path, const QByteArray &contents)
{
    // O_EXCL makes the call fail when the name already exists, so an existing file or link is
    // never written through; mode 0600 keeps the copy to the user.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = 0;
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is taken as a full disk, so the loop cannot spin without
        // progress.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    // A close error is reported only when no write failed, so the first error is the one returned.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

Outcome parseHere(const QByteArray &contents, const Control &control)
{
    Outcome out;
    // Cleared so that a QTemporaryDir failure that leaves errno unset falls back to EIO instead of
    // reporting a stale number.
    errno = 0;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantrel-ofx-XXXXXX"));
    if (!folder.isValid()) {
        const int error = errno != 0 ? errno : EIO;
        out.failure = error == ENOSPC || error == EDQUOT ? Failure::NoRoom : Failure::Stopped;
        out.why = folderProblem(error);
        return out;
    }
    const QByteArray copy = QFile::encodeName(folder.filePath(QLatin1String(CopyName)));
    // When roomFor finds too little space, ENOSPC is used without writing anything, so the caller
    // gets NoRoom as it would from a full write.
    const int error = roomFor(QFile::encodeName(folder.path()), contents.size()) ? writeNew(copy, contents) : ENOSPC;
    if (error != 0) {
        out.failure = error == ENOSPC || error == EDQUOT ? Failure::NoRoom : Failure::Stopped;
        out.why = folderProblem(error);
        return out;
    }
    // The parser gets the copy's path, not the bytes, and reports progress straight to the
    // caller's callback; the folder and the copy are removed when `folder` leaves scope after the
    // parse.
    out.parsed = control.inProcess->parse(copy, control.transactionsRead);
    return out;
}

// Takes the complete records off the front of `pending`; false when the
// helper wrote something that is not one.
bool takeRecords(QByteArray &pending, Outcome &out, bool &answered, const Control &control)
{
    // Each pass needs the 4-byte length first. A frame still arriving is left in `pending` and
    // true is returned, so the caller appends more output and tries again. E.g. with 10 bytes
    // pending and a length of 9, 4 + 9 = 13 > 10, so it waits.
    while (pending.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(pending.constData());
        if (length > MaxRecord)
            return false;
        if (pending.size() < 4 + qsizetype(length))
            return true;
        // mid() copies the payload before remove() drops the frame, so the stream reads bytes of
        // its own.
        QDataStream in(pending.mid(4, length));
        in.setVersion(QDataStream::Qt_6_0);
        pending.remove(0, 4 + length);
        quint8 kind = 0;
        in >> kind;
        // An unknown kind byte counts as garbage. Each known kind must also leave the stream
        // status Ok, so a truncated payload fails the whole exchange.
        switch (Record(kind)) {
        case Record::Progress: {
            qint64 done = 0;
            in >> done;
            if (control.transactionsRead)
                control.transactionsRead(qsizetype(done));
            break;
        }
        case Record::Failure: {
            quint8 failure = 0;
            qint32 error = 0;
            in >> failure >> error >> out.why;
            out.failure = Failure(failure);
            // The helper's temporary folder is a private one inside ours:
            // the message names ours.
            if (error != 0)
                out.why = folderProblem(error);
            answered = true;
            break;
        }
        case Record::Parsed:
            in >> out.parsed.statements >> out.parsed.transactions;
            answered = true;
            break;
        default: return false;
        }
        if (in.status() != QDataStream::Ok)
            return false;
    }
    return true;
}

// A null cancel pointer means the read cannot be cancelled.
bool cancelled(const Control &control)
{
    return control.cancel && control.cancel->load();
}

} // namespace

Outcome parse(const QByteArray &contents, const Control &control)
{
    // A parser given in Control skips the helper entirely; cancel is then not looked at by this
    // code.
    if (control.inProcess)
        return parseHere(contents, control);
    Outcome out;
    const QString helper = Plugins::find(QLatin1String(HelperName));
    if (helper.isEmpty()) {
        out.failure = Failure::Unavailable;
        out.why = readerUnavailable(QCoreApplication::translate("StatementReader",
                                                                "Its helper program \"%1\" was not found; Vantrel "
                                                                "looked for it in %2. Reinstalling Vantrel puts "
                                                                "it back.")
                                        .arg(QLatin1String(HelperName),
                                             QDir::toNativeSeparators(Plugins::folders().join(QStringLiteral(", ")))));
        return out;
    }
    // Removed with everything in it once the helper has gone.
    errno = 0;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantrel-ofx-XXXXXX"));
    if (!folder.isValid()) {
        const int error = errno != 0 ? errno : EIO;
        out.failure = error == ENOSPC || error == EDQUOT ? Failure::NoRoom : Failure::Stopped;
        out.why = folderProblem(error);
        return out;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper's temporary variables point into the private folder, so libofx's own copy lands
    // there. SGML_CATALOG_FILES names the empty catalog serve() writes. Removing the SP_ and SGML_
    // variables keeps this process's environment from steering OpenSP.
    for (const QString &name : {QStringLiteral("TMPDIR"), QStringLiteral("TMP"), QStringLiteral("TEMP")})
        environment.insert(name, folder.path());
    environment.insert(QStringLiteral("SGML_CATALOG_FILES"), folder.filePath(QLatin1String(CatalogName)));
    for (const QString &name : {QStringLiteral("SGML_SEARCH_PATH"), QStringLiteral("SP_ENCODING"),
                                QStringLiteral("SP_CHARSET_FIXED"), QStringLiteral("SP_BCTF")})
        environment.remove(name);

    QProcess process;
    process.setProgram(helper);
    process.setWorkingDirectory(folder.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error goes nowhere, so only standard output carries records.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) {
        out.failure = Failure::Unavailable;
        out.why = readerUnavailable(QCoreApplication::translate("StatementReader", "\"%1\" did not start: %2")
                                        .arg(QDir::toNativeSeparators(helper), process.errorString()));
        return out;
    }
    // The whole statement is queued at once, then the write channel is closed so the helper's read
    // of standard input reaches its end.
    process.write(contents);
    process.closeWriteChannel();

    QByteArray pending;
    bool answered = false;
    bool garbled = false;
    // Cancellation is checked on every round. Output is drained and decoded after each wait, and
    // the loop leaves only after the round that saw the helper gone, so output written just before
    // exit is still read. Once the stream is garbled, output is still drained but no longer
    // decoded.
    for (;;) {
        if (cancelled(control)) {
            process.kill();
            process.waitForFinished(-1);
            // Any partial result is dropped; a cancelled outcome carries no message.
            out = Outcome{};
            out.failure = Failure::Cancelled;
            return out;
        }
        // The state is checked first so a helper that has already exited is not waited on;
        // otherwise waitForFinished(50) sets the polling interval.
        const bool finished = process.state() == QProcess::NotRunning || process.waitForFinished(50);
        pending += process.readAllStandardOutput();
        if (!garbled && !takeRecords(pending, out, answered, control))
            garbled = true;
        if (finished)
            break;
    }
    // A whole answer stands however the helper ended after it (a checking
    // tool's report at its exit, say).
    if (garbled || !answered) {
        // Records already taken from a garbled stream are discarded along with everything else.
        out = Outcome{};
        out.failure = Failure::Stopped;
        out.why
            = QCoreApplication::translate("StatementReader", "the OFX reader \"%1\" stopped without an answer (%2).")
                  .arg(QDir::toNativeSeparators(helper),
                       process.exitStatus() == QProcess::CrashExit
                           ? QCoreApplication::translate("StatementReader", "it crashed")
                           : QCoreApplication::translate("StatementReader", "exit status %1").arg(process.exitCode()));
    }
    return out;
}

int serve(int argc, char **argv)
{
    // Gone with the program that started it, whatever ends that one.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal will never come; a changed
    // parent id shows this, and the helper quits at once.
    if (::getppid() != parent)
        return 1;
    QCoreApplication application(argc, argv);

    // Writes straight to the standard output descriptor, retrying on EINTR and after short writes;
    // false when nothing more can be written.
    const auto send = [](const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    };
    // Returns the exit code: 0 when the failure record was written whole, 1 otherwise. The error
    // number travels with it so the program can name its own temporary folder.
    const auto fail = [&send](Failure failure, const QString &why, int error = 0) {
        return send(record(Record::Failure, [&](QDataStream &out) { out << quint8(failure) << qint32(error) << why; }))
            ? 0
            : 1;
    };

    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return 1;
    // Reads one byte past the limit to tell a statement at the limit from a larger one. A larger
    // one ends the helper with no record, which parse() reports as stopped without an answer.
    const QByteArray contents = input.read(StatementReader::kMaxFileSize + 1);
    if (contents.size() > StatementReader::kMaxFileSize)
        return 1;

    // The working folder is the private one the program made for this read.
    int error = roomFor(".", contents.size()) ? writeNew(CatalogName, {}) : ENOSPC;
    // The copy is written only when the empty catalog was. Both names are relative, so they land
    // in the working folder parse() gave the helper, where SGML_CATALOG_FILES points.
    if (error == 0)
        error = writeNew(CopyName, contents);
    if (error != 0)
        return fail(error == ENOSPC || error == EDQUOT ? Failure::NoRoom : Failure::Stopped, {}, error);

    Result failed;
    const auto *parser = Plugins::load<OfxParser>(QLatin1String(PluginName), failed);
    if (!parser)
        return fail(Failure::Unavailable, readerUnavailable(failed.error));
    qint64 told = 0;
    const Ofx::Parsed parsed = parser->parse(CopyName, [&](qsizetype done) {
        // Often enough for a bar, seldom enough to cost nothing.
        if (done - told >= 50) {
            // E.g. with counts 30, 50, 99 and 100, records go out at 50 and 100. A failed send
            // here is ignored; only the final send decides the exit code.
            told = done;
            send(record(Record::Progress, [done](QDataStream &out) { out << qint64(done); }));
        }
    });
    ::unlink(CopyName);
    // The exit code is 0 only when the whole Parsed record was written.
    return send(record(Record::Parsed, [&](QDataStream &out) { out << parsed.statements << parsed.transactions; })) ? 0
                                                                                                                    : 1;
}

} // namespace StatementChild
