// Preconditions of the hosted code, checked where they are written down. A
// caller that breaks one stops there, at once, with the file, the line, the
// function and the promise it broke on standard error: a speaker change out
// of order or a key scheduled in the past fails at the call that went
// wrong, not as a wrong sound or a lost key far from it. Each check is a
// comparison or two outside the inner loops, so every build type keeps
// them, as a well-kept library keeps its cheap ones.
// The page's module has no standard error: there a broken promise stops
// the module at once (a WebAssembly trap), without the words.
//
// The program's own rooms and DL07.COM are freestanding; they fail through
// raise_error and never include this.
#pragma once

#if !__STDC_HOSTED__
#error "contract.h is for the hosted code; the program fails through raise_error"
#endif

// `promise` says in words what the caller owes, for the one who broke it.
#define PRECONDITION(condition, promise)               \
    (__builtin_expect(static_cast<bool>(condition), 1) \
         ? static_cast<void>(0)                        \
         : ::contract::broken(__FILE__, __LINE__, __func__, promise, #condition))

#if defined(__wasm__)

namespace contract {
[[noreturn]] inline void broken(const char*, int, const char*, const char*, const char*) { __builtin_trap(); }
}  // namespace contract

#else

#include <errno.h>

#include <cstdio>
#include <cstdlib>

namespace contract {
// Out of line and cold: the checks cost their callers a compare and a
// branch that is never taken.
[[noreturn, gnu::cold, gnu::noinline]] inline void broken(const char* file, int line, const char* function,
                                                          const char* promise, const char* condition) {
    std::fprintf(stderr, "%s: %s:%d: %s: precondition broken: %s (%s)\n", program_invocation_short_name, file, line,
                 function, promise, condition);
    std::abort();
}
}  // namespace contract

#endif
