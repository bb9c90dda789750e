#pragma once

#include "register/logic/ofxparser.h"

// OfxParser through libofx: the heart of the plugin "vantrel_ofx", also
// linked directly by the statement fuzzer.
class LibofxParser : public OfxParser
{
public:
    Ofx::Parsed parse(const QByteArray &path, const std::function<void(qsizetype)> &transactionRead) const override;
};
