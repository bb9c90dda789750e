/*
 * Keeps the shared record of one run. The run calls begin() at each pass and advance() for each
 * block; advance() also calls the test hook and tells the run whether to stop. cancel() and
 * claimReplace() compete for the one state word, so whichever leaves Running first wins and the
 * other fails.
 */
#include "crypto/logic/progress.h"

namespace Cipher {

namespace {

Progress::Hook &testHook()
{
    static Progress::Hook hook;
    return hook;
}

} // namespace

void Progress::setHookForTesting(Hook hook)
{
    testHook() = std::move(hook);
}

// Example: 512 of 2048 bytes done gives 25. With a total of 0, done is at least the total, so the
// result is 100.
int Progress::percent() const
{
    const qint64 all = total();
    const qint64 part = done();
    if (part >= all)
        return 100;
    return part <= 0 ? 0 : int(part * 100 / all);
}

bool Progress::cancel()
{
    int expected = Running;
    // Repeating a successful cancel still gives true. Once the state is Replacing, it gives false.
    return m_state.compare_exchange_strong(expected, Cancelled, std::memory_order_acq_rel) || expected == Cancelled;
}

void Progress::begin(Pass pass, qint64 total)
{
    // The watcher may read the three apart: percent() keeps to 0-100 for any
    // mix of old and new.
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(total, std::memory_order_relaxed);
    m_pass.store(int(pass), std::memory_order_relaxed);
}

bool Progress::advance(qint64 bytes)
{
    m_done.fetch_add(bytes, std::memory_order_relaxed);
    if (const Hook &hook = testHook())
        hook(*this);
    return !cancelRequested();
}

bool Progress::claimReplace()
{
    int expected = Running;
    // Repeated calls after a successful claim still give true.
    return m_state.compare_exchange_strong(expected, Replacing, std::memory_order_acq_rel) || expected == Replacing;
}

} // namespace Cipher
