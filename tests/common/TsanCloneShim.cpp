// Linked into the test programs only when they are built with ThreadSanitizer.
//
// QProcess starts children with clone(CLONE_VM | CLONE_VFORK). The sanitizer's
// own clone wrapper treats every clone as a fork and runs its after-fork
// bookkeeping in the child, which shares the parent's memory: the parent's
// thread state comes back with its interceptors switched off, so every lock
// the main thread takes after the first child start is invisible and plain
// locked accesses are reported as races. A child sharing the parent's memory
// only execs (the parent waits meanwhile), so those clones go straight to the
// C library; every other clone still goes through the sanitizer.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const Clone libc =
        reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    static const Clone sanitizer = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return ((flags & CLONE_VM) ? libc : sanitizer)(fn, stack, flags, arg, parentTid, tls, childTid);
}
