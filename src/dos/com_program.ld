/* A .COM program: one flat 64 KiB segment (CS = DS = ES = SS = the PSP),
   loaded at offset 100h right after the PSP. Everything the program
   addresses, its stacks and the memory DOS lends it included, lies below
   64 KiB, since the 32-bit code that -m16 emits faults on any offset above. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

main_stack_bytes = 4096;
interrupt_stack_bytes = 1024;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.startup_entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    /* The zero-initialised variables are part of the image: a run of
       zeros costs the packed file less than the code that would clear it. */
    .data : {
        *(.data .data.*)
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
    }
    image_end = .;

    .bss (NOLOAD) : {
        . += interrupt_stack_bytes;
        interrupt_stack_top = .;
        . += main_stack_bytes;
        main_stack_top = .;
        . = ALIGN(16);
        bss_end = .;
    }
    /* What the program keeps of the block DOS loaded it into. */
    program_paragraphs = bss_end / 16;

    /* Static constructors would need a run-time to call them; the program
       has none, so any that appear are a mistake to be told at link time. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "the DOS build runs no static constructors: make the global constant-initialised")

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*)
    }
}

ASSERT(bss_end <= 0xFF00, "the program, its data and its stacks must leave room in the 64 KiB segment")
