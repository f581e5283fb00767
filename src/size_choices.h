// The inlining choices made for DL07.COM's size. Each routine that carries
// one of these was measured both ways, and the way that packs the .COM file
// smaller won; the table in src/dos/README.md says why each was chosen, so
// that a change to the code can measure it again. The hosted
// builds carry the same attributes, harmlessly.
#pragma once

// A routine kept out of line although it has a single caller, or few: its
// body inlined would be spread over its callers or repeated in them, and
// pack larger.
#define OUT_OF_LINE_FOR_SIZE __attribute__((noinline))

// A routine inlined at its callers although they are in other files: it is
// not declared inline, so the callers reach its one definition and
// link-time optimisation inlines it there. GCC warns that such a routine
// "might not be inlinable"; the definition goes between
// INLINED_FOR_SIZE_BEGIN and INLINED_FOR_SIZE_END, which keep that warning
// off for it alone.
#define INLINED_FOR_SIZE __attribute__((always_inline))
#define INLINED_FOR_SIZE_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")
#define INLINED_FOR_SIZE_END _Pragma("GCC diagnostic pop")

// The one tail call kept where the build turns them off
// (-fno-optimize-sibling-calls, so that every call reads alike to the
// packer's call filter): a routine that ends in a jump into another.
#define TAIL_CALL_FOR_SIZE __attribute__((optimize("optimize-sibling-calls")))
