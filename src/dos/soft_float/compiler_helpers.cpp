// The routines that g++ -msoft-float calls for every floating-point
// operation, under the names it gives them, for exactly the operations the
// program's sources use. Compiled without link-time optimisation: the calls
// to them appear only when code is generated, too late for LTO to see that
// they are needed.
#include "dos/soft_float/single.h"
#include "size_choices.h"

namespace {
dos::soft_float::Bits bits(float value) { return __builtin_bit_cast(dos::soft_float::Bits, value); }
float single(dos::soft_float::Bits value) { return __builtin_bit_cast(float, value); }
}  // namespace

extern "C" {

float __floatsisf(int32_t value) { return single(dos::soft_float::from_int(value)); }
float __floatunsisf(uint32_t value) { return single(dos::soft_float::from_unsigned(value)); }
int32_t __fixsfsi(float value) { return dos::soft_float::to_int(bits(value)); }

OUT_OF_LINE_FOR_SIZE float __addsf3(float a, float b) { return single(dos::soft_float::add(bits(a), bits(b))); }
// a - b as a + -b: the flipped sign written over b where it lies on the
// stack, then on into the addition as a jump, the one tail call kept here.
TAIL_CALL_FOR_SIZE float __subsf3(float a, float b) {
    return __addsf3(a, single(bits(b) ^ dos::soft_float::detail::sign_bit));
}
float __mulsf3(float a, float b) { return single(dos::soft_float::multiply(bits(a), bits(b))); }
float __divsf3(float a, float b) { return single(dos::soft_float::divide(bits(a), bits(b))); }

// Every comparison routine answers with the sign of a - b: below zero, zero
// or above zero; with no NaN among the values, that is what each of them
// is asked for.
int __cmpsf2(float a, float b) { return dos::soft_float::compare(bits(a), bits(b)); }
int __eqsf2(float, float) __attribute__((alias("__cmpsf2")));
int __nesf2(float, float) __attribute__((alias("__cmpsf2")));
int __ltsf2(float, float) __attribute__((alias("__cmpsf2")));
int __lesf2(float, float) __attribute__((alias("__cmpsf2")));
int __gtsf2(float, float) __attribute__((alias("__cmpsf2")));
int __gesf2(float, float) __attribute__((alias("__cmpsf2")));
}
