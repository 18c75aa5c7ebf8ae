# Console-library routines that the host replaces with its own implementation:
# the class recipe binds each of these names to an entry of the host's function
# table, so none of these bodies runs. Each body is a stand-in that only gives the
# routine its address and symbol; if one were ever reached unreplaced it stops at
# a break instruction instead of pretending to work.

    .set noreorder
    .set noat

    .macro STANDIN name, section
    .ifb \section
    .section .text.\name, "ax", @progbits
    .else
    .section \section, "ax", @progbits
    .endif
    .globl \name
    .type \name, @function
    .ent \name
\name:
    break 0
    jr $ra
    nop
    .end \name
    .size \name, . - \name
    .endm

# Threads
STANDIN osCreateThread
STANDIN osStartThread
STANDIN osStopThread
STANDIN osDestroyThread
STANDIN osSetThreadPri
STANDIN osGetThreadPri
STANDIN osGetThreadId

# Message queues
STANDIN osCreateMesgQueue
STANDIN osSendMesg
STANDIN osJamMesg
STANDIN osRecvMesg

# Time
STANDIN osGetCount
STANDIN osGetTime
STANDIN osSetTimer

# Start-up, caches, addresses
STANDIN osInitialize
STANDIN osWritebackDCacheAll
STANDIN osWritebackDCache
STANDIN osInvalDCache
STANDIN osInvalICache
STANDIN osVirtualToPhysical

# Cartridge
STANDIN osCartRomInit
STANDIN osCreatePiManager

# Video
STANDIN osCreateViManager
STANDIN osViSetMode
STANDIN osViSetEvent
STANDIN osViSwapBuffer
STANDIN osViBlack
STANDIN osViGetCurrentFramebuffer

# Signal processor
STANDIN osSpTaskLoad
STANDIN osSpTaskStartGo

# Audio
STANDIN osAiSetFrequency
STANDIN osAiSetNextBuffer
STANDIN osAiGetLength

# Controllers and the Controller Pak
STANDIN osContInit
STANDIN osContStartQuery
STANDIN osContStartReadData
STANDIN osContGetReadData
STANDIN osPfsInitPak
STANDIN osPfsFindFile
STANDIN osPfsAllocateFile
STANDIN osPfsReadWriteFile
STANDIN osPfsFreeBlocks

# 64-bit integer routines of the console library (see int64.S for the compiler's names)
STANDIN __ll_div
STANDIN __ll_mul
STANDIN __ull_div
STANDIN __ull_rem

# Routines the host hooks at their fixed addresses of the code layout.
STANDIN osSetEventMesg, .fixed.osSetEventMesg
STANDIN osPiRawStartDma, .fixed.osPiRawStartDma
STANDIN osAiGetStatus, .fixed.osAiGetStatus
STANDIN osContGetQuery, .fixed.osContGetQuery
