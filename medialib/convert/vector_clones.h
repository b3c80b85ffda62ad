#pragma once

// The converters' inner loops are plain loops for the compiler to vectorise. Baseline x86-64
// (SSE2) has no byte shuffle, so loops that interleave 3-byte pixels only vectorise for SSSE3 or
// AVX2: those loops are compiled for each, and the dynamic loader picks the best one the machine
// has. Elsewhere the loops compile once, for the target as configured.
// ThreadSanitizer builds compile once: the loader runs the clones' resolvers before the
// sanitizer's runtime is up, and the process dies before main.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define KORRIN_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#endif
#endif
#ifndef KORRIN_VECTOR_CLONES
#define KORRIN_VECTOR_CLONES
#endif
