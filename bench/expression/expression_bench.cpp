// Time per evaluation of the calculator's expression engine, for an
// everyday expression and for inputs far beyond anything typed by hand.
#include "tools/logic/expressionengine.h"

#include <QElapsedTimer>

#include <cstdio>

int main()
{
    // Each case pairs the label printed in the table with its input text; the large inputs are
    // built once, before any timing starts.
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"sqr(16)+2^10*atn(1)/3", QStringLiteral("sqr(16)+2^10*atn(1)/3")},
        {"1+1+...+1, 500 000 terms (1 MB)", QString("1+").repeated(500000) + u'1'},
        {"1 MB of digits", QString(1 << 20, u'9')},
        {"100 000 nested parentheses", QString(100000, u'(') + u'1' + QString(100000, u')')},
        {"a million minus signs", QString(1000000, u'-') + u'1'},
        {"1&1&...&1, 300 000 joins", QString("1&").repeated(300000) + u'1'},
    };
    std::printf("%-36s %14s  %s\n", "input", "ms per run", "outcome");
    for (const auto &c : cases) {
        // A new engine for each case, so the lastError printed below comes from this case's own
        // last run.
        ExpressionEngine engine;
        QElapsedTimer timer;
        timer.start();
        int runs = 0;
        std::optional<double> value;
        // Evaluates again and again until at least 500 ms have passed, and always at least once,
        // so an input that takes two seconds still counts as one run.
        do {
            value = engine.evaluateNumber(c.text);
            ++runs;
        } while (timer.elapsed() < 500);
        // Total time over runs, e.g. 2000 runs in 500.4 ms give 0.2502 ms per run.
        const double ms = double(timer.nsecsElapsed()) / 1e6 / runs;
        std::printf("%-36s %14.4f  %s\n", c.name, ms,
                    value ? qPrintable(QString::number(*value)) : qPrintable(engine.lastError()));
    }
    return 0;
}
