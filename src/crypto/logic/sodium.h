#pragma once

// libsodium must be initialised once before any of its functions is used.
namespace Sodium {

// Initialises libsodium on first use (safe to call from anywhere, any number
// of times); false when the library cannot be used on this system, in which
// case no cryptographic function may be called.
bool init();

} // namespace Sodium
