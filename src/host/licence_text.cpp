/*
 * Wraps the first literal in std::string so that + can append the notice; each call builds a new
 * string.
 */
#include "host/licence_text.h"

#include "fonts/font_notice.h"

namespace host {

std::string licence_text() {
    return std::string(
               "Copyright (c) 2026 The Dusk Lantern 07 developers. MIT licence: you may use,\n"
               "copy, change and share it; it comes with no warranty.\n"
               "\n") +
           fonts::notice;
}

}  // namespace host
