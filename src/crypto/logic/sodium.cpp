#include "crypto/logic/sodium.h"

#include <sodium.h>

namespace Sodium {

bool init()
{
    // sodium_init() returns 0 on the first success, 1 when already done.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace Sodium
