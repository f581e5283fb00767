// The front of a packed .COM file: checks the processor, unpacks the program
// image to 100h, where it was linked to run, and jumps to it.
//
// Up to the processor check this is 8086 code, so that an older machine is
// told why it cannot run the program; from there on it is 386 code. The
// stub copies itself and the packed stream to the next 64 KiB up and runs
// there, so that the image can be unpacked over the file; the six context
// models' tables take the six segments after that. The stream is decoded
// by the bit predictor of packer/context_model.h, rule for rule, and a
// binary arithmetic decoder; then the call filter is undone (66 E8 abs32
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
    .set weights, 0xE000            // 6 doublewords, 16.16
    .set hashes, 0xE018             // 6 doublewords
    .set slot_offsets, 0xE030       // 6 words
    .set stretched, 0xE03C          // 6 words
    .set low, 0xE048
    .set high, 0xE04C
    .set value, 0xE050
    .set stream_at, 0xE054
    .set probability, 0xE056

check_processor:
    // Flag bits 12 to 15: stuck at 1 on an 8086 or 80186, stuck at 0 on a
    // 286 in real mode; a 386 takes bits 12 to 14 and keeps bit 15 clear.
    pushf
    mov $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    popf
    and $0xf0, %ah
    cmp $0x70, %ah
    mov $AT(processor_message), %dx
    jne refuse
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
    .ascii "DL07 needs more free memory than DOS has.\r\n$"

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
    mov $-2048, %ecx
    mov $stretch, %di
1:  mov %ebx, %edx
    shr $20, %edx
    mov %dx, squash_middle(,%ecx,2)
    lea stretch(,%edx,2), %edx
    mov %cx, %ax
2:  cmp %dx, %di
    ja 3f
    stosw
    jmp 2b
3:  mov %ebx, %eax
    neg %eax
    mul %ebx
    shr $8, %edx
    add %edx, %ebx
    inc %ecx
    cmp $2048, %cx
    jl 1b
    mov $2047, %ax
4:  cmp $(stretch + 0x2000), %di
    jae 5f
    stosw
    jmp 4b
5:
    mov $weights, %di
    mov $0x4000, %eax
    mov $models, %cx
    rep stosl

    // Every slot of every model: a half, never met.
    mov $models, %dx
    mov %cs, %bx
1:  add $0x1000, %bx
    mov %bx, %es
    xor %di, %di
    mov $0x8000, %ax
    mov %ax, %cx
    rep stosw
    dec %dx
    jnz 1b

    // The coder's value: the stream's first four bytes, most significant first.
    mov $AT(packed_stream), %si
    mov $4, %cx
1:  shl $8, %eax
    lodsb
    loop 1b
    mov %eax, value
    mov %si, stream_at
    movl $0, low
    movl $-1, high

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
    xor %esi, %esi
1:  imul $0x3C6EF372, %esi, %eax
    mov AT(context_bytes)(%si), %dl
    mov %di, %bx
2:  dec %bx
    shr $1, %dl
    jnc 3f
    movzbl %es:(%bx), %ecx
    add %ecx, %eax
    imul $0x2F0B4A13, %eax, %eax
3:  test %dl, %dl
    jnz 2b
    mov %eax, hashes(,%esi,4)
    inc %si
    cmp $models, %si
    jb 1b
    push %di
    xor %ebp, %ebp
    inc %bp                         // the bits of the byte so far, after a leading 1

next_bit:
    // Mix the models' predictions.
    xor %ecx, %ecx
    xor %esi, %esi
1:  mov hashes(,%esi,4), %eax
    add %ebp, %eax
    imul $0x9E3779B1, %eax, %eax
    shr $16, %eax
    and $0xfffe, %ax
    mov %ax, slot_offsets(,%esi,2)
    mov %ax, %bx
    call model_segment
    mov %fs:(%bx), %bx
    shr $4, %bx
    add %bx, %bx
    movswl stretch(%bx), %eax
    mov %ax, stretched(,%esi,2)
    imul weights(,%esi,4), %eax
    add %eax, %ecx
    inc %si
    cmp $models, %si
    jb 1b
    sar $16, %ecx
    cmp $-2047, %ecx
    jge 2f
    mov $-2047, %ecx
2:  cmp $2047, %ecx
    jle 3f
    mov $2047, %ecx
3:  movzwl squash_middle(,%ecx,2), %eax
    mov %ax, probability

    // Decode the bit: 1 when the value lies in the lower part.
    mov high, %ebx
    sub low, %ebx
    shr $12, %ebx
    imul %eax, %ebx
    add low, %ebx
    cmp value, %ebx
    jb 4f
    mov %ebx, high
    jmp 5f
4:  inc %ebx
    mov %ebx, low
5:  cmc
    rcl $1, %bp
6:  mov low, %eax
    xor high, %eax
    shr $24, %eax
    jnz 7f
    shll $8, low
    shll $8, high
    orb $0xff, high
    shll $8, value
    mov stream_at, %bx
    mov (%bx), %al
    mov %al, value
    incw stream_at
    jmp 6b

7:  // Learn from it.
    mov %bp, %dx
    and $1, %dx
    shl $12, %dx
    sub probability, %dx
    movswl %dx, %edi                // the error, in 1/4096
    xor %esi, %esi
1:  movswl stretched(,%esi,2), %eax
    imul %edi, %eax
    sar $12, %eax
    add %eax, weights(,%esi,4)
    call model_segment
    mov slot_offsets(,%esi,2), %bx
    movzwl %fs:(%bx), %eax
    movzbl %al, %ecx
    and $0x0f, %cl                  // how often the context was met
    and $0xf0, %al                  // its probability of a 1
    push %eax
    neg %eax                        // the way to 0 ...
    test $1, %bp
    jz 2f
    add $0xfff0, %eax               // ... or to FFF0h
2:  add %eax, %eax                  // 1 / (count + 1.5) of it
    push %ecx
    lea 3(,%ecx,2), %ecx
    cltd
    idiv %ecx
    pop %ecx
    pop %edx
    add %dx, %ax
    and $0xfff0, %ax
    cmp $15, %cl
    adc $0, %cl
    or %cl, %al
    mov %ax, %fs:(%bx)
    inc %si
    cmp $models, %si
    jb 1b

    cmp $0x100, %bp
    jb next_bit
    pop %di
    mov %bp, %ax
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

// FS = the segment of model SI's table.
model_segment:
    mov %si, %ax
    inc %ax
    shl $12, %ax
    mov %cs, %dx
    add %dx, %ax
    mov %ax, %fs
    ret

context_bytes:
    .byte 0x00, 0x01, 0x03, 0x07, 0x02, 0x05

packed_stream:

    .section .note.GNU-stack, "", @progbits
