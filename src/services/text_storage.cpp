#include "pc/dos.h"
#include "services/failure.h"
#include "services/service_entry.h"
#include "services/text.h"

namespace {
// Every one-character text lives here, one byte per code, so making one
// never needs memory at run time.
uint8_t* character_table = nullptr;
constexpr uint16_t character_table_bytes = 256;
}  // namespace

SERVICE_ENTRY void reserve_text_storage() {
    NOTE_CALL_SITE();
    character_table = static_cast<uint8_t*>(pc::dos::allocate(character_table_bytes));
    if (character_table == nullptr) raise_error(error::out_of_memory);
    for (uint16_t code = 0; code < character_table_bytes; ++code) character_table[code] = static_cast<uint8_t>(code);
}

SERVICE_ENTRY Text char_text(int16_t code) {
    NOTE_CALL_SITE();
    if (code < 0 || code > 255) refuse();
    return {character_table + code, 1};
}
