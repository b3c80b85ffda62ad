#pragma once

// The detector's per-pixel loops are plain loops that the compiler vectorises. On x86-64 each is
// also compiled for AVX2, twice as wide as the baseline's SSE2, and the dynamic loader picks the
// one the machine runs (AVX2 without FMA, so every float comes out as the baseline's does).
// ThreadSanitizer builds compile them once: the loader runs the clones' resolvers before the
// sanitizer's runtime is up, and the process would die before main.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define VANTELO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VANTELO_VECTOR_CLONES
#define VANTELO_VECTOR_CLONES
#endif
