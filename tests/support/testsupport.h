#pragma once

#include "app/screens.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/messagebox.h"

#include <QApplication>
#include <QList>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>

// Runs a Qt Test class with the program's application set-up (name, fonts,
// style, icon), as the real start-up does.
#define VANTREL_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        TestSupport::prepareApplication(app);                                                                          \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

namespace TestSupport {

void prepareApplication(QApplication &app);

// Answers message boxes in place of the real ones while it lives, and keeps
// every request. Answers are taken from the queue; when it is empty, an OK
// box is answered Ok and a Yes/No box with the default answer.
class MessageBoxSpy
{
public:
    explicit MessageBoxSpy(MessageBox::Answer yesNoDefault = MessageBox::Answer::No);
    ~MessageBoxSpy();
    MessageBoxSpy(const MessageBoxSpy &) = delete;
    MessageBoxSpy &operator=(const MessageBoxSpy &) = delete;

    void queue(MessageBox::Answer answer) { m_answers.push_back(answer); }
    // Runs while a box is "shown", before it is answered.
    void onShow(std::function<void(const MessageBox::Request &)> f) { m_onShow = std::move(f); }

    const QList<MessageBox::Request> &requests() const { return m_requests; }
    int count() const { return int(m_requests.size()); }
    MessageBox::Request last() const { return m_requests.isEmpty() ? MessageBox::Request{} : m_requests.last(); }
    void clear() { m_requests.clear(); }

private:
    QList<MessageBox::Request> m_requests;
    std::deque<MessageBox::Answer> m_answers;
    MessageBox::Answer m_yesNoDefault;
    std::function<void(const MessageBox::Request &)> m_onShow;
};

// Answers file dialogs in place of the real one while it lives. Each dialog
// takes the next reply from the queue; with an empty queue it is cancelled.
class FileDialogStub
{
public:
    FileDialogStub();
    ~FileDialogStub();
    FileDialogStub(const FileDialogStub &) = delete;
    FileDialogStub &operator=(const FileDialogStub &) = delete;

    // Accepts the preset as it stands (as pressing Enter would).
    void acceptPreset(int filterIndex = 0);
    // Accepts this name (a full path, or a name in the dialog's folder).
    void accept(const QString &fileName, int filterIndex = 0);
    void cancel();

    const QList<CommonDialog::Request> &requests() const { return m_requests; }
    int count() const { return int(m_requests.size()); }
    CommonDialog::Request last() const { return m_requests.isEmpty() ? CommonDialog::Request{} : m_requests.last(); }

private:
    QList<CommonDialog::Request> m_requests;
    std::deque<std::function<CommonDialog::Reply(const CommonDialog::Request &)>> m_replies;
};

// Answers the "Confirm Password" dialog in place of the real one while it
// lives. Each time it takes the next answer from the queue (a text typed, or
// nothing for Cancel); with an empty queue it types again what the asking
// window's `txtPassword` box holds, as a careful user would.
class ConfirmPasswordStub
{
public:
    ConfirmPasswordStub();
    ~ConfirmPasswordStub();
    ConfirmPasswordStub(const ConfirmPasswordStub &) = delete;
    ConfirmPasswordStub &operator=(const ConfirmPasswordStub &) = delete;

    void queue(const std::optional<QString> &answer)
    {
        m_answers.push_back({answer.has_value(), answer.value_or(QString())});
    }
    int count() const { return m_count; }

private:
    struct Answer {
        bool ok = false;
        QString text;
    };
    std::deque<Answer> m_answers;
    int m_count = 0;
};

// The program's documents folder (inside the test's own home).
QString documentsFolder();

} // namespace TestSupport

// The screens a user works in, as the original program had them (the frame's
// strip aside); the later windows (reconcile, statement import, recurring
// lines) come after.
inline constexpr ScreenId DesignScreens[] = {ScreenId::Login,
                                             ScreenId::ChangePassword,
                                             ScreenId::Register,
                                             ScreenId::ShadedSheet,
                                             ScreenId::UnshadedSheet,
                                             ScreenId::Cover,
                                             ScreenId::CardSafe,
                                             ScreenId::Calculator,
                                             ScreenId::Calendar,
                                             ScreenId::PagePrinterDialog,
                                             ScreenId::SheetPrinterDialog,
                                             ScreenId::FileEncryption};
inline constexpr ScreenId LaterScreens[] = {ScreenId::Reconcile, ScreenId::ImportStatement,
                                            ScreenId::Recurring, ScreenId::DueLines,
                                            ScreenId::Find,      ScreenId::Compare};
