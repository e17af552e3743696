// TILEMAP_CLONES before a hot loop's function builds it twice, for AVX2 and
// for any x86 processor, and the program takes the better one when it
// starts.  That needs GCC or clang (target_clones), an x86 target and a C
// library that resolves indirect functions when it loads a program (glibc):
// elsewhere, and when the library is built with TILEMAP_PORTABLE, the macro
// is empty and the same code is built once.
#pragma once

#include <climits>  // through the C library's headers: __GLIBC__ where it is glibc

#if !defined(TILEMAP_PORTABLE) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__GLIBC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define TILEMAP_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif

#ifndef TILEMAP_CLONES
#define TILEMAP_CLONES
#endif
