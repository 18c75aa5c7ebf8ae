// The program's entry.
#include <cstdio>

int main() {
    std::fprintf(stderr, "[zanth] this build has no runnable ROM version (generate a payload: tools/gen.sh)\n");
    return 1;
}
