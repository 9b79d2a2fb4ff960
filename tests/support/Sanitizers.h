// Whether this test program was built with the sanitizers, which need more
// address space and descriptors than some limits a test sets leave them.
#pragma once

constexpr bool BuiltWithSanitizers()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    return true;
#else
    return false;
#endif
}
