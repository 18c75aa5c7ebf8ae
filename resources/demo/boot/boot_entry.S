# The game's boot entry: the first code that runs, at the start of the boot
# segment. It clears the boot segment's zero-initialised data, takes the boot stack
# and runs Boot_Main, which never returns on the console. A host that runs the boot on
# a thread of its own gets it back once the game's threads run, and the entry returns
# to that host.

    .set noreorder
    .set noat

    .section .fixed.Boot_Entry, "ax", @progbits
    .globl Boot_Entry
    .type Boot_Entry, @function
    .ent Boot_Entry
Boot_Entry:
    move $s0, $ra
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
    move $ra, $s0
    jr $ra
    nop
    .end Boot_Entry
    .size Boot_Entry, . - Boot_Entry
