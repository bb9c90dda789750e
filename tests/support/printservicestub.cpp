/*
 * Stands in as the current print service from construction to destruction; each print runs the
 * optional hook, then keeps a Job with the names of the screen's visible named controls and
 * returns the preset result.
 */
#include "support/printservicestub.h"

namespace TestSupport {

PrintServiceStub::PrintServiceStub(const QStringList &installed, const QString &systemDefault)
    : printers(installed)
    , defaultPrinter(systemDefault)
{
    PrintService::setCurrent(this);
}

PrintServiceStub::~PrintServiceStub()
{
    PrintService::setCurrent(nullptr);
}

Result PrintServiceStub::print(QWidget *screen, const QString &title, const QString &printerName, int copies)
{
    if (onPrint)
        onPrint(screen);
    // The screen is dereferenced, so print must be given a real widget.
    Job job{screen, screen->objectName(), title, printerName, copies, {}};
    const QList<QWidget *> controls = screen->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Visibility is judged relative to the screen, so a control counts as shown even when the
        // screen itself is not on display.
        if (!control->objectName().isEmpty() && control->isVisibleTo(screen))
            job.shown.append(control->objectName());
    }
    m_jobs.append(job);
    return result;
}

} // namespace TestSupport
