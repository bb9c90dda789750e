// The program's own arguments, --help and --version, are answered before any
// window or display is needed; anything else that Qt does not know is refused.
#include "shell/logic/commandline.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <sstream>
#include <string>
#include <vector>

namespace {

QString programPath()
{
    // The result is empty when the variable is unset, and the tests that launch the program then
    // skip. Otherwise it is the build directory joined with src/vantrel.
    const QString dir = qEnvironmentVariable("VANTREL_TEST_BINARY_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("src/vantrel"));
}

// The program's environment with no display of any kind.
QProcessEnvironment withoutDisplay()
{
    // Removing these variables leaves Qt with no display to reach. QT_QPA_PLATFORM is removed too,
    // so in qtOptionsReachQt the platform can come only from the -platform argument.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// VANTREL_VERSION must expand to a string literal to join this literal. The trailing newline is
// part of the whole stdout compared.
const QString Version = QStringLiteral("Vantrel " VANTREL_VERSION "\n");

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answer_data();
    void answer();

    void versionWithoutDisplay();
    void refusedWithoutDisplay();
    void qtOptionsReachQt();
};

void CommandLineTest::answer_data()
{
    QTest::addColumn<QStringList>("arguments");
    // answer() returns no value when the program should go on starting; value_or(-1) in answer
    // turns that into -1.
    QTest::addColumn<int>("status"); // -1: the program starts
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // the first line written there

    const QString none;
    QTest::newRow("no arguments") << QStringList{} << -1 << none << none;
    QTest::newRow("version") << QStringList{"--version"} << 0 << Version << none;
    QTest::newRow("version after Qt options")
        << QStringList{"-platform", "offscreen", "--style=Fusion", "-reverse", "--version"} << 0 << Version << none;
    QTest::newRow("the first of help and version wins") << QStringList{"--version", "--help"} << 0 << Version << none;

    // A value that follows a Qt option, such as ":1" after -display, is taken as that option's
    // value and not as an argument of its own.
    QTest::newRow("Qt options, separate values")
        << QStringList{"-platform", "xcb", "-display", ":1", "-style", "Fusion", "-name", "vantrel"} << -1 << none
        << none;
    QTest::newRow("Qt options, joined values and two dashes")
        << QStringList{"-style=Fusion", "--platform", "offscreen", "--stylesheet=a.qss", "-sync"} << -1 << none << none;
    // A value is Qt's to judge, even one that looks like an option.
    QTest::newRow("value that looks like an option") << QStringList{"-qwindowtitle", "--bogus"} << -1 << none << none;
    // A missing value is left for Qt to deal with; answer() does not refuse it.
    QTest::newRow("last option missing its value") << QStringList{"-platform"} << -1 << none << none;

    // Status 2 is a refusal. Only the first line of stderr is compared; answer() also checks that
    // usage follows.
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << 2 << none
                                         << QStringLiteral("vantrel: unknown option '--bogus'");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << none << QStringLiteral("vantrel: unknown option '-x'");
    // -reverse takes no value, so "-reverse=yes" as a whole is an unknown option.
    QTest::newRow("Qt option without value given one")
        << QStringList{"-reverse=yes"} << 2 << none << QStringLiteral("vantrel: unknown option '-reverse=yes'");
    QTest::newRow("near-miss of version")
        << QStringList{"-version"} << 2 << none << QStringLiteral("vantrel: unknown option '-version'");
    QTest::newRow("a file name") << QStringList{"Currentpage.cbk"} << 2 << none
                                 << QStringLiteral("vantrel: unexpected argument 'Currentpage.cbk'");
    // Arguments are judged in order, so the bad one is refused before --help is reached.
    QTest::newRow("refused before help is reached")
        << QStringList{"--bogus", "--help"} << 2 << none << QStringLiteral("vantrel: unknown option '--bogus'");
}

void CommandLineTest::answer()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // storage owns the strings and argv points into them, so storage must not change while argv is
    // used. For {"--version"}, argc is 2 and argv is {"vantrel", "--version", nullptr}, matching
    // main's layout.
    std::vector<std::string> storage{"vantrel"};
    for (const QString &argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<const char *> argv;
    for (const std::string &argument : storage)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    std::ostringstream outStream, errStream;
    const std::optional<int> answered = CommandLine::answer(int(storage.size()), argv.data(), outStream, errStream);
    QCOMPARE(answered.value_or(-1), status);
    QCOMPARE(QString::fromStdString(outStream.str()), out);
    const QString written = QString::fromStdString(errStream.str());
    // section(…, 0, 0) yields the first line, and an empty stream yields an empty string, which
    // matches the rows that expect none.
    QCOMPARE(written.section(QLatin1Char('\n'), 0, 0), err);
    if (status == 2)
        QVERIFY2(written.contains(QLatin1String("Usage: vantrel")), qPrintable(written));
}

void CommandLineTest::versionWithoutDisplay()
{
    if (programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    // --help and --version must both succeed with no display at all: exit 0, the answer on stdout,
    // and nothing on stderr.
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(programPath(), {option});
        // 60 s bounds a hang.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        if (option == QLatin1String("--version"))
            QCOMPARE(out, Version);
        else
            QVERIFY2(out.startsWith(QLatin1String("Usage: vantrel")), qPrintable(out));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
}

void CommandLineTest::refusedWithoutDisplay()
{
    if (programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    // A refusal with no display still exits normally with code 2, writes nothing to stdout, and
    // writes usage to stderr.
    program.start(programPath(), {QStringLiteral("--bogus")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QVERIFY(program.readAllStandardError().contains("Usage: vantrel"));
}

// The real program, given Qt's options and no QT_QPA_PLATFORM, gets as far as
// its login: Qt took -platform and the others, and nothing refused them.
void CommandLineTest::qtOptionsReachQt()
{
    if (programPath().isEmpty())
        QSKIP("needs VANTREL_TEST_BINARY_DIR (set when run through ctest)");
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VANTREL_BOXANSWERER));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(programPath(),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                   QStringLiteral("Fusion"), QStringLiteral("-reverse")});
    // However the test returns, even through a failed QVERIFY, the guard kills the process and
    // waits for it, so no program is left running.
    auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    // The loop stops when the login line is seen, when the process ends, or when the 60 s deadline
    // passes. Each wait lasts at most 200 ms, so the deadline is checked often. Output is
    // accumulated because the line may arrive split across reads.
    while (!output.contains("settled\tfrmLogin\n") && program.state() != QProcess::NotRunning
           && !deadline.hasExpired()) {
        program.waitForReadyRead(200);
        output += program.readAllStandardOutput();
    }
    // On failure, the message shows everything the program wrote to stdout and stderr.
    QVERIFY2(output.contains("settled\tfrmLogin\n"),
             qPrintable(QString::fromLocal8Bit(output + program.readAllStandardError())));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
