/* The little runtime every sample program shares: its start routine, output through the write system
 * call and exit. The system call sits alone in a function of its own, as its translation returns from
 * the function right after the call. */
#ifndef SAMPLE_RT_H
#define SAMPLE_RT_H

#if _MIPS_SIM == _ABIN32
#define SYS_WRITE 6001
#define SYS_EXIT 6058
#else
#define SYS_WRITE 4004
#define SYS_EXIT 4001
#endif

long rt_syscall(long number, long a, long b, long c);
__asm__(".text\n"
        ".globl rt_syscall\n"
        ".type rt_syscall, @function\n"
        ".set push\n.set noreorder\n"
        "rt_syscall:\n"
        "  move $2, $4\n"
        "  move $4, $5\n"
        "  move $5, $6\n"
        "  move $6, $7\n"
        "  syscall\n"
        "  jr $31\n"
        "  nop\n"
        ".set pop\n"
        ".size rt_syscall, .-rt_syscall\n");

static unsigned rt_strlen(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
}

static void print(const char* s) {
    rt_syscall(SYS_WRITE, 1, (long)s, (long)rt_strlen(s));
}

static void print_hex(unsigned long long value, int digits) {
    char text[20];
    int i;
    for (i = digits - 1; i >= 0; --i) {
        text[i] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    text[digits] = 0;
    print(text);
}

/* One result line: "name value\n" with the value in hexadecimal. */
static void report32(const char* name, unsigned value) {
    print(name);
    print(" ");
    print_hex(value, 8);
    print("\n");
}

static void report64(const char* name, unsigned long long value) {
    print(name);
    print(" ");
    print_hex(value, 16);
    print("\n");
}

int main(void);

__attribute__((section(".text.start"), noreturn)) void __start(void) {
    rt_syscall(SYS_EXIT, main(), 0, 0);
    for (;;) {
    }
}

#endif
