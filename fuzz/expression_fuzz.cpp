// Feeds arbitrary text to the calculator's expression engine: every input
// must end in a finite number, a value, or an error with a description.
#include "tools/logic/expressionengine.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ExpressionEngine engine;
    engine.setRandomSeed(0x50000);

    const std::optional<ExpressionEngine::Value> value = engine.evaluate(text);
    if (value.has_value() == !engine.lastError().isEmpty())
        std::abort();
    if (value && value->kind != ExpressionEngine::Kind::String && !std::isfinite(value->number))
        std::abort();

    const std::optional<double> number = engine.evaluateNumber(text);
    if (number.has_value() == !engine.lastError().isEmpty())
        std::abort();
    if (number && !std::isfinite(*number))
        std::abort();

    // The one statement, and X in an expression after it.
    if (engine.execute(QStringLiteral("X=") + text)) {
        if (!engine.evaluateNumber(QStringLiteral("X*2-X")))
            std::abort();
    } else if (engine.lastError().isEmpty()) {
        std::abort();
    }
    return 0;
}
