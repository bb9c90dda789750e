/*
 * Test doubles that install themselves as the process-wide handlers for message boxes, file
 * dialogs and password confirmation while they live, and clear the handler with an empty one when
 * destroyed. Each records what it was asked and answers from a queue of canned answers taken front
 * first, falling back to a fixed default once the queue is empty.
 */
#include "support/testsupport.h"

#include "app/program.h"
#include "cardsafe/gui/confirmpassword.h"

#include <QDir>
#include <QLineEdit>

namespace TestSupport {

void prepareApplication(QApplication &app)
{
    Program::prepare(app);
}

MessageBoxSpy::MessageBoxSpy(MessageBox::Answer yesNoDefault)
    : m_yesNoDefault(yesNoDefault)
{
    // Each request is recorded and passed to the optional hook before an answer is taken, so the
    // hook sees the box even when a queued answer decides it.
    MessageBox::setHandler([this](const MessageBox::Request &request) {
        m_requests.append(request);
        if (m_onShow)
            m_onShow(request);
        if (!m_answers.empty()) {
            const MessageBox::Answer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // With no queued answer, a Yes/No box gets the default given at construction and every
        // other box gets Ok.
        return request.buttons == MessageBox::Buttons::YesNo ? m_yesNoDefault : MessageBox::Answer::Ok;
    });
}

MessageBoxSpy::~MessageBoxSpy()
{
    MessageBox::setHandler({});
}

FileDialogStub::FileDialogStub()
{
    CommonDialog::setHandler([this](const CommonDialog::Request &request) {
        m_requests.append(request);
        // An empty queue gives a default Reply, the same reply cancel queues.
        if (m_replies.empty())
            return CommonDialog::Reply{};
        auto reply = std::move(m_replies.front());
        m_replies.pop_front();
        return reply(request);
    });
}

FileDialogStub::~FileDialogStub()
{
    CommonDialog::setHandler({});
}

void FileDialogStub::acceptPreset(int filterIndex)
{
    m_replies.push_back([filterIndex](const CommonDialog::Request &request) {
        // Accepts whatever file name the dialog proposed, with the chosen filter.
        return CommonDialog::Reply{true, request.fileName, filterIndex};
    });
}

void FileDialogStub::accept(const QString &fileName, int filterIndex)
{
    m_replies.push_back([fileName, filterIndex](const CommonDialog::Request &request) {
        // A relative name is resolved against the dialog's folder; an absolute name is kept as
        // given.
        return CommonDialog::Reply{true, QDir(request.folder).absoluteFilePath(fileName), filterIndex};
    });
}

void FileDialogStub::cancel()
{
    m_replies.push_back([](const CommonDialog::Request &) { return CommonDialog::Reply{}; });
}

ConfirmPasswordStub::ConfirmPasswordStub()
{
    ConfirmPassword::setHandler([this](QWidget *parent) -> std::optional<QString> {
        // Every call counts, whether a queued answer or the fallback decides it.
        ++m_count;
        if (!m_answers.empty()) {
            const Answer answer = m_answers.front();
            m_answers.pop_front();
            if (!answer.ok)
                return std::nullopt;
            return answer.text;
        }
        // With no queued answer the text of the window's txtPassword field is returned; no parent
        // or no such field gives an empty string, which is still a confirmation and not a refusal.
        const auto *password = parent ? parent->window()->findChild<QLineEdit *>(QStringLiteral("txtPassword"))
                                      : nullptr;
        return password ? password->text() : QString();
    });
}

ConfirmPasswordStub::~ConfirmPasswordStub()
{
    ConfirmPassword::setHandler({});
}

QString documentsFolder()
{
    return CommonDialog::documentsFolder();
}

} // namespace TestSupport
