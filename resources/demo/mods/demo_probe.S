# The MIPS side of the fixture mod that replaces Mod_Probe: a routine that answers the mod's
# option "probe_value". The option's name comes first in the section, so that the offline library
# finds it at the section's start.
    .set noreorder
    .text
    .globl probe_option
probe_option:
    .asciz "probe_value"
    .align 2

    .globl probe_replacement
    .type probe_replacement, @function
probe_replacement:
    lui $a0, %hi(probe_option)
    j vexil_get_config_u32
    addiu $a0, $a0, %lo(probe_option)
    .size probe_replacement, . - probe_replacement
