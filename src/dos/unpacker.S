// The front of a packed .COM file: checks the processor and the memory,
// unpacks the program image to 100h, where it was linked to run, and jumps
// to it.
//
// Up to the processor check this is 8086 code, so that an older machine is
// told why it cannot run the program; from there on it is 386 code. All of
// it runs in the program's own 64 KiB segment: the stub and the packed
// stream move up by moved_by, so that the image can be unpacked over the
// file from 100h on, and the slots' table lies above them. The stream is
// the one packer/stream_format.h describes, decoded rule for rule; then the
// call filter is undone (66 E8 abs32 back to 66 E8 rel32). The numbers here
// are those of packer/stub_layout.h and packer/stream_format.h.
//
// The packer writes the stub's last two words: where the unpacked image
// ends, and where its data begins.

// Labels become addresses at 100h, where DOS loads the file, or at their
// place after the move: the stub is taken from its object file unlinked.
#define AT(label) (label - unpacker + 0x100)
#define MOVED(label) (AT(label) + moved_by)

    .code16
    .text
    .globl unpacker
unpacker:

    .set moved_by, 0x7000
    .set paragraphs_needed, 0x1000  // the whole segment
    // The slots, one word each: the probability of a 1 in 1/4096 above how
    // often it was met (0 to 15). Slots 0 to 255 serve the kind bits and
    // the copies, then comes one page of 256 for each of the 45 literal
    // classes: 44 of the code's and the data's.
    .set slots, 0x9800
    .set slot_count, 46 * 256
    .set first_slot, 0x7000         // met never, a 1 at 1792 / 4096
    .set kind_slots, 0              // + the literal class
    .set data_class, 44
    .set repeat_slot, 48
    .set offset_slots, 64
    .set length_slots, 96
    // The coder's state, right after the slots: BP points at its code.
    // Where the stream goes on is kept in FS, where it takes fewer bytes
    // than in memory: the stub uses no FS segment, and the program loads
    // FS before each use of it.
    .set range, -4
    .set code, 0

check_processor:
    // Flag bits 12 to 15: stuck at 1 on an 8086 or 80186, stuck at 0 on a
    // 286 in real mode; a 386 keeps bit 15 clear and takes some of bits 12
    // to 14 (all of them in real mode; in virtual-8086 mode under a memory
    // manager the I/O privilege bits may stay as they are).
    pushf
    mov $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    and $0xf0, %ah
    mov $AT(processor_message), %dx
    js refuse                       // bit 15 set: an 8086 or 80186
    jz refuse                       // none of bits 12 to 15: a 286
    mov %cs, %ax
    add $paragraphs_needed, %ax     // no carry: DOS loads a program below F000h
    cmp 0x0002, %ax                 // PSP: the segment past the program's block
    mov $AT(memory_message), %dx
    jbe move_up
refuse:
    mov $0x09, %ah
    int $0x21
    // DOS starts a .COM program with a zero word on its stack, and the
    // stack is as it came: the return goes to the int 20h at the PSP's
    // start, the end with exit code 0 that every DOS knows.
    ret

processor_message:
    .ascii "DL07 needs a 386 or later.\r\n$"
memory_message:
    .ascii "DL07 needs 64 KB of free memory.\r\n$"

move_up:
    // The stub and the stream go up, out of the way of the image, with
    // whatever follows them up to the slots, and the stub runs on from there.
    mov $0x100, %si
    mov $(0x100 + moved_by), %di
    mov $(slots - 0x100 - moved_by), %cx
    cld
    rep movsb
    // On in the moved copy: a near jump moved_by bytes on from here.
    .byte 0xe9
    .word moved_by

moved:
    // Every slot as met never, and the coder's range after them two words
    // of the same (range_coder.h starts it so).
    mov $slots, %di
    mov $(slot_count + 2), %cx
    mov $first_slot, %ax
    rep stosw

    // The coder's code: the stream's first double word. BP points at it
    // from here on.
    mov %di, %bp
    mov $MOVED(packed_stream), %si
    lodsl
    mov %eax, code(%bp)
    mov %si, %fs

    // The two bytes before the image count as 0 in the literals' classes.
    mov $0xfe, %di
    xchg %ax, %cx
    stosw
    mov %di, %si                    // not 0: a literal came last (none came yet)

next_token:
    // The class of this place, from the two bytes before it.
    mov -1(%di), %al
    call byte_class
    shl $2, %al
    xchg %ax, %cx
    mov -2(%di), %al
    call byte_class
    add %cl, %bl                    // the class, and its kind bit's slot
    cmp MOVED(data_start), %di
    jb 1f
    mov $data_class, %bl            // in the data, whatever the bytes before
1:
    call take_bit
    jc copy

    // A literal: its class's tree.
    inc %bx
    mov %bl, %bh                    // the class's page, after the copies' slots
    mov $1, %bl                     // the tree's root; its leading 1 carries out last
2:  call take_bit
    adc %bl, %bl
    jnc 2b
    xchg %ax, %bx                   // BX is set again for the next token
    stosb
    inc %si
    jmp 4f

copy:
    test %si, %si
    jz 3f                           // after a copy: a new offset
    mov $repeat_slot, %bl            // BH is 0 in the slots of copies
    call take_bit
    jc 5f                           // the last offset again
3:  mov $offset_slots, %bl
    call take_number
    dec %ax
    xchg %ax, %dx
5:  mov $length_slots, %bl
    call take_number
    xchg %ax, %cx
    mov %di, %si
    sub %dx, %si
    rep movsb
    xor %si, %si
4:  cmp MOVED(image_end), %di
    jb next_token

    // Undo the call filter (the address less that of the next instruction,
    // in 32 bits), and run the program.
    mov $0x100, %si
    lea -5(%di), %cx                // DI: the image's end
1:  cmp %cx, %si
    jae 3f
    lodsw
    dec %si
    cmp $0xe866, %ax
    jne 1b
    lea 5(%si), %eax                // zero-extended
    inc %si
    sub %eax, (%si)
    lodsl                           // on after the operand
    jmp 1b
3:  .byte 0xe9                      // a near jump to the image at 100h
    .word 0x100 - MOVED(image_reached)
image_reached:

// AL: a byte. Returns in BX its place among the notable bytes, from 1, or
// 0 when it is none of them, and in AL its part as the byte before a
// place: 7 + that place, or else its top three bits.
byte_class:
    mov $4, %bx
1:  dec %bx
    jz 2f
    cmp (MOVED(notable_bytes) - 1)(%bx), %al
    jne 1b
    lea 7(%bx), %ax
    ret
2:  shr $5, %al
    ret

notable_bytes:
    .byte 0x66, 0x67, 0x0f

// BX: the first slot of a number's group. Returns the number in AX: the
// count of its digits in "more digits" bits, then the digits below its top
// one, most significant first.
take_number:
    xor %cx, %cx
1:  inc %cx                         // how many digits follow the top one
    inc %bx
    call take_bit
    jc 1b
    add $15, %bx                    // the slot of the highest of them
    mov $1, %ax
2:  call take_bit
    adc %ax, %ax
    dec %bx
    loop 2b
    ret

// BX: a slot. Returns its next bit in CF and keeps every register: a 1 when
// the code lies below the 1's share of the range, p / 4096 of it taken as
// (range / 65536) * (p * 16). The slot then moves
// 1 / (count + 3) of the way to the bit, as idiv rounds, towards zero.
take_bit:
    pushal
    add %bx, %bx
    mov slots(%bx), %si
    mov %si, %ax
    and $0xf0, %al                  // p * 16
    mulw range + 2(%bp)
    push %dx
    push %ax
    pop %ecx                        // the 1's share
    mov %si, %ax
    shr $4, %ax                     // p
    sub %ecx, code(%bp)
    jc 1f
    sub %ecx, range(%bp)            // more than its share: the carry clear, a 0
    jmp 2f
1:  add %ecx, code(%bp)             // back, carrying out: the carry set, a 1
    mov %ecx, range(%bp)
2:  sbb %cx, %cx
    pushf
    shr $4, %cx                     // where the slot moves to: 4095 or 0
    sub %ax, %cx
    xchg %ax, %cx
    cwd
    and $15, %si                    // the count
    lea 3(%si), %di
    idiv %di
    add %cx, %ax
    shl $4, %ax
    cmp $15, %si
    adc $0, %si
    or %si, %ax
    mov %ax, slots(%bx)
3:  cmpb $0, range + 3(%bp)
    jnz 4f
    shll $8, range(%bp)
    shll $8, code(%bp)
    mov %fs, %si
    lodsb
    mov %al, code(%bp)
    mov %si, %fs
    jmp 3b
4:  popf
    popal
    ret

image_end:
    .word 0
data_start:
    .word 0
packed_stream:

    .section .note.GNU-stack, "", @progbits
