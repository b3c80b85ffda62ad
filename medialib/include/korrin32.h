/**
 * @file korrin32.h
 * Korrin32, the media library of the Vantelo camera station: capture session, pixel converters,
 * image utilities, still-image and video codecs, and an audio engine with GSM 06.10 speech coding.
 *
 * This is the library's whole exported interface. Conventions that hold for every function:
 * - Every integer that crosses the interface is a 32-bit signed `int32_t`.
 * - Buffers are pointers to caller memory; the library writes only inside what the arguments
 *   describe and never keeps a caller's pointer beyond the call.
 * - Failures are reported as negative numbers (each function lists its codes) or as the zero
 *   result of the platform call it wraps. Nothing is printed and nothing is thrown.
 * - Handles (windows, DrawDib displays, device contexts, palettes) are `int32_t`, non-zero when
 *   valid.
 * - 24-bit images are three bytes per pixel in the order blue, green, red, rows of exactly three
 *   times the width with no gap, bottom-up like a bitmap unless a function says otherwise.
 */
#pragma once

#include <stdint.h>

#if defined(KORRIN32_BUILDING)
#define KORRIN32_API __attribute__((visibility("default")))
#else
#define KORRIN32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Engine ================================================================================ */

/**
 * Starts the engine: builds the grey tables the 4- and 6-bit grey converters read, allocates the
 * audio working storage, masks the floating-point invalid-operation, divide-by-zero and overflow
 * traps of the calling thread and creates the speech codec state. Call it once before any grey
 * conversion or audio function. A failed allocation is not reported.
 * @return 0.
 */
KORRIN32_API int32_t StartServer(void);

/**
 * Stops the engine for the rest of the process: destroys the speech codec state, releases the
 * audio working storage and the image buffer. Afterwards `CheckServer` answers 2.
 * @return 0.
 */
KORRIN32_API int32_t StopServer(void);

/**
 * @return the engine state: 0 from load (also after `StartServer`), 2 after `StopServer`.
 */
KORRIN32_API int32_t CheckServer(void);

/* ==== Capture session ======================================================================= */

/* ==== Platform layer: drivers, dispatch and surfaces ======================================== */

/* ==== Display and palettes ================================================================== */

/* ==== Pixel format conversion =============================================================== */

/* ==== Image utilities ======================================================================= */

/* ==== Still-image codec ===================================================================== */

/* ==== Video codec =========================================================================== */

/* ==== Audio engine ========================================================================== */

/* ==== Speech and sample coding ============================================================== */

#ifdef __cplusplus
}
#endif
