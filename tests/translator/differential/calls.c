/* Recursion and calls through function pointers. */
#include "rt.h"

/* Exercises direct, nested and mutual recursion, then indirect calls through a table of operators
   and through a comparison argument. Each group's outcome is condensed in main into one 32-bit
   result line. The noinline marks keep the callees as real functions, so the calls are not folded
   into main. */
__attribute__((noinline)) static int fib(int n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

__attribute__((noinline)) static int ackermann(int m, int n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    /* The inner call must finish first, because its result is the second argument of the outer
       one. ackermann(2, 3) gives 9. */
    return ackermann(m - 1, ackermann(m, n - 1));
}

static int is_odd(unsigned n);
__attribute__((noinline)) static int is_even(unsigned n) {
    return n == 0 ? 1 : is_odd(n - 1);
}
__attribute__((noinline)) static int is_odd(unsigned n) {
    return n == 0 ? 0 : is_even(n - 1);
}

typedef int (*binary_op)(int, int);
__attribute__((noinline)) static int add(int a, int b) {
    return a + b;
}
__attribute__((noinline)) static int sub(int a, int b) {
    return a - b;
}
__attribute__((noinline)) static int mul(int a, int b) {
    return a * b;
}
__attribute__((noinline)) static int mix(int a, int b) {
    return (a << 3) ^ (b >> 1);
}
static binary_op volatile ops[] = {add, sub, mul, mix};

static void sort(int* values, int count, int (*less)(int, int)) {
    for (int i = 1; i < count; ++i) {
        int v = values[i], j = i - 1;
        /* Testing j first prevents a read of values[-1]. The comparison is strict, so equal
           elements such as the two 7s are never shifted past each other. */
        while (j >= 0 && less(v, values[j])) {
            values[j + 1] = values[j];
            --j;
        }
        values[j + 1] = v;
    }
}
__attribute__((noinline)) static int descending(int a, int b) {
    return a > b;
}

int main(void) {
    report32("fib", (unsigned)fib(20));
    report32("ackermann", (unsigned)ackermann(2, 3));
    report32("even", (unsigned)(is_even(77) * 2 + is_even(100)));
    int acc = 1;
    /* The volatile table makes each pass load its target at run time; acc goes 1, 2, 0, 0, 2 over
       the first four operators. */
    for (int i = 0; i < 32; ++i) acc = ops[i & 3](acc, i + 1);
    report32("ops", (unsigned)acc);
    int values[10] = {5, -2, 99, 0, 7, 7, -50, 13, 1, 42};
    sort(values, 10, descending);
    unsigned h = 0;
    for (int i = 0; i < 10; ++i) h = h * 101 + (unsigned)values[i];
    report32("sorted", h);
    return 0;
}
