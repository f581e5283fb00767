// The front of a packed .COM file: checks the processor, unpacks the program
// image to 100h, where it was linked to run, and jumps to it.
//
// Up to the processor check this is 8086 code, so that an older machine is
// told why it cannot run the program; from there on it is 386 code. The
// stub copies itself and the packed stream to the next 64 KiB up and runs
// there, so that the image can be unpacked over the file; the six context
// models' tables take the six segments after that. The stream is decoded
// by the bit predictor of packer/context_model.h, rule for rule, and a
// binary range decoder; then the call filter is undone (66 E8 abs32
// back to 66 E8 rel32).
//
// The packer writes two words after the first jump (offset 102h): where
// the file ends and where the unpacked image ends.

// Labels become addresses at 100h, where DOS loads the file: the stub is
// taken from its object file unlinked.
#define AT(label) (label - unpacker + 0x100)

    .code16
    .text
    .globl unpacker
unpacker:
    jmp check_processor
file_end:
    .word 0
image_end:
    .word 0

    // Segments counted from the program's own (the PSP).
    .set stub_segment, 0x1000       // the models' tables follow, 1000h apart
    .set segments_needed, 0x8000
    .set models, 6

    // The stub's tables and variables, in its own segment.
    .set stretch, 0xA000
    .set squash_middle, 0xD000      // squash[x + 2048] at squash_middle + 2x
    .set range, 0xE000
    .set code, 0xE004
    .set error, 0xE00C
    .set stream_at, 0xE010
    .set probability, 0xE012
    // One record of 16 bytes a model:
    .set models_at, 0xE020
    .set models_end, models_at + 16 * models
    .set hash, 0                    // of the context bytes
    .set weight, 4                  // 16.16
    .set slot, 8                    // offset of the slot in use
    .set stretched, 10              // its prediction, stretched
    .set table, 12                  // segment of the model's slots
    .set context, 14                // which bytes before make the context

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
    mov 0x0002, %ax                 // PSP: the segment past the program's block
    mov %cs, %bx
    sub %bx, %ax
    cmp $segments_needed, %ax
    mov $AT(memory_message), %dx
    jae copy_stub
refuse:
    mov $0x09, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
    int $0x20                       // DOS 1 returns from the call above

processor_message:
    .ascii "DL07 needs a 386 or later.\r\n$"
memory_message:
    .ascii "DL07 needs 512 KB of free memory.\r\n$"

copy_stub:
    add $stub_segment, %bx
    mov %bx, %es
    mov $0x100, %si
    mov %si, %di
    mov AT(file_end), %cx
    sub %si, %cx
    cld
    rep movsb
    push %es
    push $AT(in_stub_segment)
    lret

in_stub_segment:
    push %cs
    pop %ds

    // stretch and squash: p' = p (1 - p) / 256, stepped from x = -2048.
    mov $0x100000, %ebx
    mov $-2048, %cx
    mov $stretch, %di
1:  mov %ebx, %edx
    shr $20, %edx
    mov %cx, %si
    add %si, %si
    mov %dx, squash_middle(%si)
    add %dx, %dx
    add $stretch, %dx
    xchg %ax, %cx
2:  cmp %dx, %di
    ja 3f
    stosw
    jmp 2b
3:  xchg %ax, %cx
    mov %ebx, %eax
    neg %eax
    mul %ebx
    shr $8, %edx
    add %edx, %ebx
    inc %cx
    cmp $2048, %cx
    jl 1b
    mov $2047, %ax
2:  cmp $(stretch + 0x2000), %di
    jae 3f
    stosw
    jmp 2b
3:
    // Each model: its record, and every slot a half, never met.
    mov $models_at, %si
    mov $AT(context_bytes), %bx
    mov %cs, %dx
1:  add $0x1000, %dx
    mov %dx, table(%si)
    mov %dx, %es
    mov (%bx), %al
    inc %bx
    mov %al, context(%si)
    movl $0x4000, weight(%si)
    xor %di, %di
    mov $0x8000, %ax
    mov %ax, %cx
    rep stosw
    add $16, %si
    cmp $models_end, %si
    jb 1b

    // The coder: the full range, and the stream's first five bytes, most
    // significant first (the first, the coder's start, drops out).
    mov $AT(packed_stream), %si
    mov $5, %cx
1:  shl $8, %eax
    lodsb
    loop 1b
    mov %eax, code
    mov %si, stream_at
    orl $-1, range

    // Bytes before the image count as 0 in the contexts.
    mov %cs, %ax
    sub $stub_segment, %ax
    mov %ax, %es
    xor %eax, %eax
    mov %eax, %es:0xf8
    mov %eax, %es:0xfc
    mov $0x100, %di

next_byte:
    // Each model's hash of its context bytes.
    mov $models_at, %si
1:  xor %eax, %eax
    mov context(%si), %dl
    mov %di, %bx
2:  dec %bx
    shr $1, %dl
    jnc 3f
    movzbl %es:(%bx), %ecx
    add %ecx, %eax
    imul $0x2F0B4A13, %eax, %eax
3:  test %dl, %dl
    jnz 2b
    mov %eax, hash(%si)
    add $16, %si
    cmp $models_end, %si
    jb 1b
    push %di
    xor %ebp, %ebp
    inc %bp                         // the bits of the byte so far, after a leading 1

next_bit:
    // Mix the models' predictions.
    xor %ecx, %ecx
    mov $models_at, %si
1:  mov hash(%si), %eax
    add %ebp, %eax
    imul $0x9E3779B1, %eax, %eax
    shr $16, %eax
    and $0xfe, %al
    xchg %ax, %bx
    mov %bx, slot(%si)
    mov table(%si), %fs
    mov %fs:(%bx), %bx
    shr $4, %bx
    add %bx, %bx
    movswl stretch(%bx), %eax
    mov %ax, stretched(%si)
    imul weight(%si), %eax
    add %eax, %ecx
    add $16, %si
    cmp $models_end, %si
    jb 1b
    sar $16, %ecx
    cmp $-2047, %cx
    jge 2f
    mov $-2047, %cx
2:  cmp $2047, %cx
    jle 3f
    mov $2047, %cx
3:  mov %cx, %bx
    add %bx, %bx
    movzwl squash_middle(%bx), %eax
    mov %ax, probability

    // Decode the bit: 1 when the code lies below the 1's share of the range.
    mov range, %ebx
    shr $12, %ebx
    imul %eax, %ebx
    cmp %ebx, code
    jb 4f
    sub %ebx, code
    sub %ebx, range                 // leaves the carry clear: a 0
    jmp 5f
4:  mov %ebx, range                 // the carry set: a 1
5:  rcl $1, %bp
6:  cmpb $0, range + 3
    jnz 7f
    shll $8, range
    shll $8, code
    mov stream_at, %bx
    mov (%bx), %al
    mov %al, code
    incw stream_at
    jmp 6b

7:  // Learn from it.
    mov %bp, %ax
    and $1, %ax
    shl $12, %ax
    sub probability, %ax
    cwde
    mov %eax, error
    mov $models_at, %si
1:  movswl stretched(%si), %eax
    imul error, %eax
    sar $12, %eax
    add %eax, weight(%si)
    mov table(%si), %fs
    mov slot(%si), %bx
    mov %fs:(%bx), %cx
    mov %cx, %di
    and $0x0f, %cx                  // how often the context was met
    shr $4, %di                     // its probability of a 1, in 1/4096
    mov %bp, %ax
    and $1, %ax
    neg %ax
    and $4095, %ax                  // 0 or 4095, the bit's way
    sub %di, %ax
    push %bx
    mov %cx, %bx
    add %bx, %bx
    imulw AT(slot_rates)(%bx)       // 1 / (count + 1.5) of the way
    pop %bx
    shl $1, %ax
    rcl $1, %dx
    add %dx, %di
    shl $4, %di
    cmp $5, %cl
    adc $0, %cl
    or %cx, %di
    mov %di, %fs:(%bx)
    add $16, %si
    cmp $models_end, %si
    jb 1b

    cmp $0x100, %bp
    jb next_bit
    pop %di
    xchg %ax, %bp
    stosb
    cmp AT(image_end), %di
    jb next_byte

    // Undo the call filter, and run the program.
    mov $0x100, %si
1:  mov AT(image_end), %cx
    sub $5, %cx
    cmp %cx, %si
    jae 3f
    cmpw $0xe866, %es:(%si)
    jne 2f
    movzwl %si, %eax
    add $6, %eax
    sub %eax, %es:2(%si)
    add $5, %si
2:  inc %si
    jmp 1b
3:  push %es
    pop %ds
    push %es
    push $0x100
    lret

slot_rates:
    .word 21845, 13107, 9362, 7281, 5957, 5041
context_bytes:
    .byte 0x00, 0x01, 0x03, 0x02, 0x0C, 0x09

packed_stream:

    .section .note.GNU-stack, "", @progbits
