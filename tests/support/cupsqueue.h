#pragma once

#include <QString>
#include <QStyle>

class QScrollBar;

// The print service the printing tests print on: the CUPS queue
// "VantrelTestPDF", whose cups-pdf back end writes every job as a PDF file.
namespace CupsQueue {

QString name();
// Whether the queue is installed and its scheduler answers.
bool available();
// Where cups-pdf puts the jobs of the user running the test: its "Out"
// setting, where ${HOME} is the home in the password database (not $HOME,
// which the test runner points elsewhere).
QString pdfFolder();
// Whether the queue has no job left to complete.
bool isIdle();
// Why a test cannot print on the queue and read back what it printed;
// empty when it can.
QString whyUnusable();

} // namespace CupsQueue

namespace TestSupport {
// Clicks one of a scroll bar's arrows with the mouse.
void clickArrow(QScrollBar *bar, QStyle::SubControl arrow);
} // namespace TestSupport
