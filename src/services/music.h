// The music player: plays music strings on the PC speaker from a note queue
// that the timer interrupt works through.
#pragma once
#include <stdint.h>

#include "services/text.h"

// A named string or number that a music string can refer to with "Xname;"
// and "=name;".
struct MusicVariable {
    Text name;
    Text string;
    int32_t number;
};

void play_music(Text music);
void play_music(Text music, const MusicVariable* variables, uint16_t variable_count);

// Start-up: reserves the note queue from DOS (one retry, then error 7), and
// takes the start settings with the speaker off.
void reserve_note_queue();
void start_music_player();
// End of run: empties the queue, silences the speaker, gives the system timer
// back its normal rate and its own handler.
void stop_music_player();
