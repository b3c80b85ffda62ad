#pragma once

// Plain per-pixel loops: the converters' loops that the compiler vectorises by itself. Baseline
// x86-64 (SSE2) has no byte shuffle, so loops that interleave 3-byte pixels only vectorise for
// SSSE3 or AVX2: those loops are compiled for each, and the dynamic loader picks the best one the
// machine has. Elsewhere the loops compile once, for the target as configured.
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

// Kernels written with GCC's generic vectors (convert/byte_vectors.h) have a wide body and a plain
// per-pixel loop that also converts the wide body's tail, in one template over the vector size in
// bytes: 0 for the plain loop alone. KORRIN_WIDE_KERNEL(name, params, args, body) defines
// `void name params` to run `body<32> args`, `body<16> args` or `body<0> args`. On x86-64 the
// loader picks: the wide body compiled for AVX2 (32-byte vectors) or for SSSE3 (16), the plain one
// for older machines, where GCC would spell out each shuffle byte by byte. Other GCC targets
// (Arm's NEON has tbl) always take the 16-byte body; other compilers and ThreadSanitizer builds
// (see above) the plain one.
#if defined(__GNUC__) && !defined(__clang__)
#define KORRIN_BYTE_VECTORS 1
#endif
// The macro's arguments are a name, a parameter list, an argument list and a template, never
// expressions: parentheses around them would not compile.
// NOLINTBEGIN(bugprone-macro-parentheses)
#if defined(KORRIN_BYTE_VECTORS) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KORRIN_WIDE_KERNEL(name, params, args, body)                                               \
  __attribute__((target("default"))) void name params {                                            \
    body<0> args;                                                                                  \
  }                                                                                                \
  __attribute__((target("ssse3"))) void name params {                                              \
    body<16> args;                                                                                 \
  }                                                                                                \
  __attribute__((target("avx2"))) void name params {                                               \
    body<32> args;                                                                                 \
  }
#elif defined(KORRIN_BYTE_VECTORS) && !defined(__x86_64__)
#define KORRIN_WIDE_KERNEL(name, params, args, body)                                               \
  void name params {                                                                               \
    body<16> args;                                                                                 \
  }
#else
#define KORRIN_WIDE_KERNEL(name, params, args, body)                                               \
  void name params {                                                                               \
    body<0> args;                                                                                  \
  }
#endif
// NOLINTEND(bugprone-macro-parentheses)
