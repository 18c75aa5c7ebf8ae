# The game's boot entry: the first code that runs, at the start of the boot
# segment. It clears the boot segment's zero-initialised data, takes the boot stack
# and runs Boot_Main, which never returns on the console; if it did, the boot idles.

    .set noreorder
    .set noat

    .section .fixed.Boot_Entry, "ax", @progbits
    .globl Boot_Entry
    .type Boot_Entry, @function
    .ent Boot_Entry
Boot_Entry:
    la $t0, _boot_bss_start
    la $t1, _boot_bss_end
    beq $t0, $t1, 2f
    nop
1:
    sw $zero, 0($t0)
    addiu $t0, $t0, 4
    bne $t0, $t1, 1b
    nop
2:
    la $sp, _boot_stack_top
    jal Boot_Main
    nop
3:
    b 3b
    nop
    .end Boot_Entry
    .size Boot_Entry, . - Boot_Entry
