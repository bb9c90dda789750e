/*
 * Keeps at most one print request per screen, each naming its dialog and a rising number, and
 * disables the screen's print flag while it stands. Asking again replaces the screen's earlier
 * request. Requests hold QPointers, so those of destroyed screens turn null and are dropped when
 * the list is next cleaned.
 */
#include "shell/gui/printrequests.h"

#include <QAbstractButton>

#include <algorithm>

namespace {

// Disables the flag while pending; a null screen or a screen without a flag changes nothing.
void mirror(const Screen *screen, bool pending)
{
    if (QAbstractButton *flag = screen ? screen->printFlag() : nullptr)
        flag->setEnabled(!pending);
}

} // namespace

void PrintRequests::forgetGone()
{
    // A screen unloaded meanwhile takes its request with it.
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(), [](const Request &r) { return !r.screen; }),
                     m_requests.end());
}

void PrintRequests::ask(Screen &screen, ScreenId dialog, Screen::Paper paper)
{
    forgetGone();
    m_requests.erase(
        std::remove_if(m_requests.begin(), m_requests.end(), [&](const Request &r) { return r.screen == &screen; }),
        m_requests.end());
    m_requests.push_back({&screen, dialog, paper, m_next++});
    mirror(&screen, true);
}

std::vector<PrintRequests::Request> PrintRequests::pending(ScreenId dialog) const
{
    std::vector<Request> out;
    // Results come in the order of the dialog's served screens, not in the order they were asked.
    for (ScreenId client : ScreenList::servedBy(dialog)) {
        for (const Request &r : m_requests) {
            if (r.screen && r.dialog == dialog && r.screen->id() == client)
                out.push_back(r);
        }
    }
    return out;
}

void PrintRequests::endAll(ScreenId dialog)
{
    forgetGone();
    std::vector<Request> ending;
    std::vector<Request> staying;
    for (const Request &r : m_requests)
        (r.dialog == dialog ? ending : staying).push_back(r);
    m_requests = std::move(staying);
    // The list is replaced and every flag re-enabled before any screen is told, so a screen may
    // ask again from onPrintRequestEnded without losing its new request.
    for (const Request &r : ending)
        mirror(r.screen.data(), false);
    for (const Request &r : ending) {
        if (r.screen)
            r.screen->onPrintRequestEnded();
    }
}

void PrintRequests::withdraw(const Screen &screen)
{
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [&](const Request &r) { return r.screen == &screen || !r.screen; }),
                     m_requests.end());
    mirror(&screen, false);
}

bool PrintRequests::isPending(const Screen &screen) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const Request &r) { return r.screen == &screen; });
}
