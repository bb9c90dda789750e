#pragma once

#include "platform/gui/printing.h"

#include <QString>
#include <QStringList>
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

// Prints a text on the queue as another program would, under this title;
// the job id, empty when it could not. removeJobPdf() waits for its PDF (up
// to two minutes) and removes it.
QString printText(const QString &title, const QByteArray &text);
void removeJobPdf(const QString &folder, const QString &jobId);

// The program's own print service, printing for real, but each job with a
// mark of its own in its title ("Vantrel - <paper title> <mark>"). Other test
// runs print on the same queue at the same time, and cups-pdf names each
// PDF after the job's title (and its job id): the mark finds this test's
// own file. It is the program's print service while it lives.
class OwnJobs : public PrintService
{
public:
    OwnJobs();
    ~OwnJobs() override;

    Result print(QWidget *screen, const QString &title, const QString &printerName, int copies) override;

    // The mark of the last job printed; empty before the first.
    QString lastMark() const { return m_last; }
    // The last job's PDF in the folder once cups-pdf has written it and its
    // job is completed; empty when none came within two minutes. The file
    // is removed when this service goes.
    QString waitForLastPdf(const QString &folder);

protected:
    QString documentName(const QString &title) const override;

private:
    QString m_run;
    int m_jobs = 0;
    QString m_last;
    QStringList m_written;
};

} // namespace CupsQueue

namespace TestSupport {
// Clicks one of a scroll bar's arrows with the mouse.
void clickArrow(QScrollBar *bar, QStyle::SubControl arrow);
} // namespace TestSupport
