#include "services/note_queue.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "services/failure.h"

namespace {

// 32 ticks of 2048 clocks are 65536 clocks, one tick of the system clock at
// its normal rate, so the time of day keeps running while a tune plays.
constexpr uint8_t ticks_per_system_tick = 32;
constexpr uint16_t normal_timer_divisor = 0;  // 65536

struct NoteQueueEntry {
    uint16_t ticks;  // length + floor(length / 2)
    uint16_t divisor;
    NoteEntryKind kind;
};

// The ring lives in the block DOS gives; what says where it starts and how
// far it is played stays here, so that ending a run that never reserved a
// block touches no memory.
struct NoteRing {
    NoteQueueEntry entries[note_queue_capacity];
};
static_assert(sizeof(NoteRing) <= note_queue_bytes);

NoteRing* ring = nullptr;

// Shared with the timer handler. The main line changes them only with
// interrupts off; the calls into pc:: around every access keep the compiler
// from holding them in registers across a halt.
uint8_t first_entry = 0;    // the entry playing, or the next to play
uint8_t entry_count = 0;    // the one playing included
uint8_t waiting_count = 0;  // notes and pauses not begun yet
// Of the entry playing; every entry lasts a tick at least, so 0 is the
// queue not playing.
uint16_t ticks_left = 0;
uint8_t ticks_since_system_tick = 0;

uint8_t ring_index(uint8_t index) {
    return index >= note_queue_capacity ? static_cast<uint8_t>(index - note_queue_capacity) : index;
}

bool counts_as_waiting(NoteEntryKind kind) { return kind != NoteEntryKind::articulation_silence; }

// The longest entry, 5993, lasts 8989 ticks.
uint16_t ticks_of(uint16_t length) { return static_cast<uint16_t>(length + (length >> 1)); }

void begin_first_entry() {
    const NoteQueueEntry& entry = ring->entries[first_entry];
    ticks_left = entry.ticks;
    if (counts_as_waiting(entry.kind)) --waiting_count;
    if (entry.kind == NoteEntryKind::tone) {
        pc::speaker::set_divisor(entry.divisor);
        pc::speaker::set_gate(true);
    } else {
        pc::speaker::set_gate(false);
    }
}

void hand_timer_back() {
    pc::speaker::set_gate(false);
    pc::timer::set_channel0_divisor(normal_timer_divisor);
    pc::timer::restore_handler();
}

// Installed only while the queue plays.
bool on_music_tick() {
    if (--ticks_left == 0) {
        first_entry = ring_index(static_cast<uint8_t>(first_entry + 1));
        if (--entry_count == 0) hand_timer_back();
        else begin_first_entry();
    }
    // Counted from 0 when playback began; wrapping at 256 keeps every 32nd.
    return ++ticks_since_system_tick % ticks_per_system_tick == 0;
}

// With interrupts off.
void begin_playback_now() {
    if (ticks_left != 0 || entry_count == 0) return;
    ticks_since_system_tick = 0;
    // The first entry sounds at once; the ticks count from here.
    begin_first_entry();
    pc::timer::install_handler(on_music_tick);
    pc::timer::set_channel0_divisor(music_tick_clocks);
}

}  // namespace

void reserve_note_queue_block() {
    empty_note_queue();
    ring = nullptr;
    void* block = pc::dos::allocate(note_queue_bytes);
    if (block == nullptr) block = pc::dos::allocate(note_queue_bytes);
    if (block == nullptr) raise_error(error::out_of_memory);
    ring = static_cast<NoteRing*>(block);
}

bool note_queue_reserved() { return ring != nullptr; }

void queue_note_entry(NoteEntryKind kind, uint16_t length, uint16_t divisor) {
    pc::cpu::disable_interrupts();
    // A full queue is always playing (it began when it filled), so a tick
    // frees a place.
    // halt enables interrupts and waits in one step, so the freeing tick
    // cannot slip in between the test and the wait.
    while (entry_count == note_queue_capacity) {
        pc::cpu::halt();
        pc::cpu::disable_interrupts();
    }
    ring->entries[ring_index(static_cast<uint8_t>(first_entry + entry_count))] = {ticks_of(length), divisor, kind};
    ++entry_count;
    if (counts_as_waiting(kind)) ++waiting_count;
    if (entry_count == note_queue_capacity) begin_playback_now();
    pc::cpu::enable_interrupts();
}

void begin_playback() {
    pc::cpu::disable_interrupts();
    begin_playback_now();
    pc::cpu::enable_interrupts();
}

void wait_for_last_tick() {
    for (;;) {
        pc::cpu::disable_interrupts();
        bool last_tick = waiting_count <= 1 && ticks_left <= 1;
        if (last_tick) {
            pc::cpu::enable_interrupts();
            return;
        }
        pc::cpu::halt();
    }
}

void empty_note_queue() {
    pc::cpu::disable_interrupts();
    if (ticks_left != 0) hand_timer_back();
    first_entry = entry_count = waiting_count = 0;
    ticks_left = 0;
    pc::cpu::enable_interrupts();
    pc::speaker::set_gate(false);
}

uint8_t note_queue_length() { return entry_count; }
