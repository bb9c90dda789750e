#pragma once

// The plugin "vantrel_xlsx": the spreadsheet writer (libxlsxwriter, with
// minizip and libcrypto) behind SpreadsheetWriter, loaded only when a
// spreadsheet is exported.

#include "register/plugins/xlsxbook.h"

#include <QObject>

class XlsxPlugin : public QObject, public SpreadsheetWriter
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VANTREL_SPREADSHEETWRITER_IID)
    Q_INTERFACES(SpreadsheetWriter)
public:
    Spreadsheet::Written write(const Spreadsheet::Sheet &sheet, const QString &folder) const override
    {
        return m_book.write(sheet, folder);
    }

private:
    XlsxBook m_book;
};
