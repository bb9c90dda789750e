#pragma once

#include "platform/gui/printing.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace TestSupport {

// Stands in for the platform's print service while it lives: lists the
// printers it is given and keeps every print instead of sending it.
class PrintServiceStub : public PrintService
{
public:
    explicit PrintServiceStub(const QStringList &printers = {}, const QString &defaultPrinter = {});
    ~PrintServiceStub() override;

    struct Job {
        QPointer<QWidget> screen;
        QString screenName; // the screen's objectName ("frmCheck2", ...)
        QString title;      // the paper's title ("Register", ...)
        QString printer;    // empty: the system's default printer
        int copies = 0;
        QStringList shown; // objectNames of the screen's controls not hidden at that moment
    };

    QStringList printers;
    QString defaultPrinter;
    // What the next prints report (a failure shows the user a message box).
    Result result = Result::success();
    // Runs while a screen "prints", before the job is kept.
    std::function<void(QWidget *screen)> onPrint;

    const QList<Job> &jobs() const { return m_jobs; }
    int count() const { return int(m_jobs.size()); }
    Job last() const { return m_jobs.isEmpty() ? Job{} : m_jobs.last(); }

    QStringList printerNames() const override { return printers; }
    QString defaultPrinterName() const override { return defaultPrinter; }
    Result print(QWidget *screen, const QString &title, const QString &printerName, int copies) override;

private:
    QList<Job> m_jobs;
};

} // namespace TestSupport
