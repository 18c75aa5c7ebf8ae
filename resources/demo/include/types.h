/* The console library's integer and float type names, on their own so that the
 * display-list headers also compile into the host's tests. */
#ifndef ZANTH_DEMO_TYPES_H
#define ZANTH_DEMO_TYPES_H

typedef signed char s8;
typedef unsigned char u8;
typedef short s16;
typedef unsigned short u16;
typedef int s32;
typedef unsigned int u32;
typedef float f32;
typedef long long s64;
typedef unsigned long long u64;

#endif
