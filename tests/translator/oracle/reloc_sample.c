// A small mod-like unit for the relocation round trip: calls to imports and to a local function, data
// reached through hi/lo pairs and a table of function pointers.
extern int imported_value(int);
extern void imported_log(const char*, int);
static int counter;
static int table[4] = {1, 2, 3, 4};
static int helper(int x) {
    return table[x & 3] + counter++;
}
static int (*const handlers[])(int) = {helper, imported_value};
int mod_entry(int x) {
    imported_log("entry", x);
    return handlers[x & 1](x) + helper(x);
}
