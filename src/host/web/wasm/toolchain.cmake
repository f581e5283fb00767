# clang 14 for WebAssembly with Debian's wasi-libc and its libc++ for wasm32,
# all under /usr.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
find_program(DL07_WASM_CXX NAMES clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${DL07_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# The compiler check builds a library: a program needs the link options below.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
