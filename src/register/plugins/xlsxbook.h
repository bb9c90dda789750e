#pragma once

#include "register/logic/spreadsheetwriter.h"

// SpreadsheetWriter through libxlsxwriter: the heart of the plugin
// "vantrel_xlsx".
class XlsxBook : public SpreadsheetWriter
{
public:
    Spreadsheet::Written write(const Spreadsheet::Sheet &sheet, const QString &folder) const override;
};
