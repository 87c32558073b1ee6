#pragma once

// Marks where one thread hands results to another through Qt (a future finished on a worker and
// read on the interface thread). Qt's library is not built with ThreadSanitizer, so the
// synchronisation inside it is invisible to the sanitizer; these marks tell it. They cost nothing
// in other builds.

namespace kivoru {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);

namespace detail {
inline char handoffToken;
}

// On the sending thread, before the result is published.
inline void markHandoffSent()
{
    __tsan_release(&detail::handoffToken);
}
// On the receiving thread, once the result is seen as published.
inline void markHandoffReceived()
{
    __tsan_acquire(&detail::handoffToken);
}
#else
inline void markHandoffSent() {}
inline void markHandoffReceived() {}
#endif

} // namespace kivoru
