#pragma once

// ADDRESS_SANITIZER is defined when the build runs under AddressSanitizer, as GCC and clang each
// tell it.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER
#endif
#endif
