// WebAssembly keeps code out of the address space, so no call site has an
// address the program could report: on the page a failure's location reads
// 0000:0000, the start of the image. Every source of the web build is
// compiled with this header in front.
#pragma once

#ifdef __cplusplus
extern "C" const char __executable_start[];
#define __builtin_return_address(level) (static_cast<const void*>(__executable_start))
#endif
