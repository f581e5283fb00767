// SDL's reason for a failure it has just reported. SDL keeps the text in
// memory of its own, and has none only when memory ran out: that is thrown,
// to end dl07 as any other allocation that fails does.
#pragma once
#include <SDL_error.h>

#include <new>
#include <string>

namespace host {

inline std::string sdl_error() {
    const char* text = SDL_GetError();
    if (text == nullptr) throw std::bad_alloc();
    return text;
}

}  // namespace host
