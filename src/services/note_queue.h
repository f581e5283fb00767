// The note queue: tones and silences waiting in a block of DOS memory, played
// by the timer interrupt while the main line goes on filling it.
#pragma once
#include <stdint.h>

enum class NoteEntryKind : uint8_t {
    tone,                  // the sounding part of a note
    pause,                 // a pause or a rest
    articulation_silence,  // the gap a note leaves after its sounding part
};

constexpr uint8_t note_queue_capacity = 38;
constexpr uint16_t note_queue_bytes = 256;
// Channel 0 divisor while a tune plays: one tick is 2048 timer clocks.
constexpr uint16_t music_tick_clocks = 2048;

// Takes the queue's block from DOS, empty: one retry, then error 7.
void reserve_note_queue_block();
bool note_queue_reserved();

// Appends an entry that lasts length + floor(length / 2) ticks (`length` is
// 1 or more); `divisor` is the tone's. Waits while the queue is full.
// Playback begins the moment the queue fills.
void queue_note_entry(NoteEntryKind kind, uint16_t length, uint16_t divisor);
// Playback begins now, if anything waits and it has not begun yet.
void begin_playback();
// Returns once at most one note or pause waits and the entry playing has at
// most one tick left.
void wait_for_last_tick();
// Drops every entry, silences the speaker and hands the timer back.
void empty_note_queue();

// Entries queued, the one playing included.
uint8_t note_queue_length();
