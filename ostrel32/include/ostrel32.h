/**
 * @file ostrel32.h
 * Ostrel32: the station's JPEG encoder library. One function turns a 24-bit image into a
 * baseline JPEG file; another writes a JPEG file that is already encoded the same safe way.
 */
#ifndef OSTREL32_H
#define OSTREL32_H

#include <stdint.h>

#if defined(OSTREL32_BUILDING)
#define OSTREL32_API __attribute__((visibility("default")))
#else
#define OSTREL32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Success. */
#define OSTREL32_OK 0
/** An argument is out of range: no image or path, an empty path, a width or height below 1, or
 *  an image larger than 2^31 - 1 bytes. Nothing was written. */
#define OSTREL32_ERROR_ARGUMENT (-1)
/** The JPEG encoder failed. Nothing was written. */
#define OSTREL32_ERROR_ENCODER (-2)
/** The file could not be written or put in place (directory missing or not writable, disk
 *  full, ...). The file at @p path, if any, is unchanged. */
#define OSTREL32_ERROR_FILE (-3)

/**
 * Encodes a 24-bit image as a baseline JPEG (4:2:0) and writes it to @p path.
 *
 * The file is written complete to a temporary file in the target's directory and then renamed
 * over the target, so a reader never sees a half-written picture and a failed write leaves the
 * previous picture intact. The new file keeps the mode of the file it replaces (0644 when there
 * was none).
 *
 * @param image   width * height pixels of three bytes each in the order blue, green, red, rows
 *                of exactly 3 * width bytes without gaps, the bottom row first (so the JPEG
 *                comes out upright). Read only; owned by the caller.
 * @param width   image width in pixels, at least 1.
 * @param height  image height in pixels, at least 1.
 * @param quality JPEG quality 1..100. Any other value is clamped into that range (below 1 encodes
 *                as 1, above 100 as 100): the quality comes from a setting a user may have
 *                mistyped, and a picture at the nearest quality beats no picture at all.
 * @param path    NUL-terminated path of the JPEG file to write.
 * @return OSTREL32_OK, or OSTREL32_ERROR_ARGUMENT, OSTREL32_ERROR_ENCODER, OSTREL32_ERROR_FILE.
 *         Safe to call from several threads at once for different paths.
 */
OSTREL32_API int32_t CompressImageToJPEG(const void* image, int32_t width, int32_t height,
                                         int32_t quality, const char* path);

/**
 * Writes @p size bytes of an already encoded JPEG file to @p path, the way CompressImageToJPEG
 * writes its file: complete to a temporary file beside the target, then renamed over it, keeping
 * the replaced file's mode.
 * @param jpeg the file's bytes. Read only; owned by the caller.
 * @return OSTREL32_OK, OSTREL32_ERROR_ARGUMENT (no bytes, a size below 1, no or an empty path)
 *         or OSTREL32_ERROR_FILE.
 */
OSTREL32_API int32_t WriteJPEGFile(const void* jpeg, int32_t size, const char* path);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL32_H */
