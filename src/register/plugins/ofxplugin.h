#pragma once

// The plugin "vantrel_ofx": the OFX library (libofx, with OpenSP) behind
// OfxParser, loaded only when a statement is read.

#include "register/plugins/libofxparser.h"

#include <QObject>

class OfxPlugin : public QObject, public OfxParser
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VANTREL_OFXPARSER_IID)
    Q_INTERFACES(OfxParser)
public:
    Ofx::Parsed parse(const QByteArray &path, const std::function<void(qsizetype)> &transactionRead) const override
    {
        return m_parser.parse(path, transactionRead);
    }

private:
    LibofxParser m_parser;
};
