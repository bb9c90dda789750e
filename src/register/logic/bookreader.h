#pragma once

#include "register/logic/book.h"

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <optional>

// Reads the book beside the window thread (QtConcurrent), from the shared
// page cache, and hands it to the thread that asked, through the event loop.
//
// One read at a time counts: a read asked for while another runs takes its
// place, and the earlier one's result is dropped.
class BookReader : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString folder;
        std::optional<Book::OnScreen> onScreen;
        QLocale locale;
        QDate today;
    };

    explicit BookReader(QObject *parent = nullptr);
    // A read under way goes on to its end beside; its result is dropped.
    ~BookReader() override;

    void read(Request request, std::function<void(Book::Contents)> then);
    bool busy() const { return bool(m_then); }
    // Blocks until the read under way is done and handed over (tests, and a
    // command that must have the book now).
    void waitForDone();

Q_SIGNALS:
    // A read was handed over.
    void done();

private:
    void finish();

    QFutureWatcher<Book::Contents> m_watcher;
    std::function<void(Book::Contents)> m_then;
};
