#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A real copy of the program, started as its own process on the offscreen
// platform with the box answerer preloaded: it reports every window the
// program shows and presses Enter on every message box (see
// tests/preload/boxanswerer.cpp, which can also log in and type).
class ProgramCopy
{
public:
    // The program built beside the tests; empty outside ctest.
    static QString programPath();

    ~ProgramCopy();

    void start(QProcessEnvironment env = QProcessEnvironment::systemEnvironment());

    // Waits until the program has written this line; false when it ends or
    // hangs without it.
    bool waitForLine(const QString &line);
    bool waitForEnd();

    QStringList lines() const;
    QStringList linesStartingWith(const QString &prefix) const;

    QProcess &process() { return m_process; }

private:
    void collect() { m_output += m_process.readAllStandardOutput(); }

    QProcess m_process;
    QByteArray m_output;
};
