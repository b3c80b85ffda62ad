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

/*
 * Result codes. Exports that fail answer 0 (the result of the call they wrap) or one of these
 * negative numbers; each export's documentation says which, by number.
 */
/** An argument the call refuses: a null pointer, or a type, count or length out of its range. */
#define KORRIN32_ERR_REFUSED (-1)
/** Memory the call needs cannot be allocated (the playback buffer of `PlayAudioOut`). */
#define KORRIN32_ERR_NO_MEMORY (-2)
/** What the call works on is missing or empty: no capture window or no driver connected
 * (`MIPTVInitCapture`), a palette record that is null or has no entries. */
#define KORRIN32_ERR_INVALID (-10)
/** The display keeps no system palette (`MIPTVGetSystemPaletteEntries`). */
#define KORRIN32_ERR_NO_PALETTE (-50)
/** The image buffer cannot be allocated, or a copy does not fit it. */
#define KORRIN32_ERR_IMAGE_BUFFER (-60)
/** A compressed frame is not a whole picture: truncated, corrupt, or of another size. */
#define KORRIN32_ERR_CORRUPT_FRAME (-70)
/** The capture driver refused to switch to a mode it offers (a camera that failed the request);
 * it keeps the format it had. */
#define KORRIN32_ERR_DRIVER_REFUSED (-80)
/** There is no sound device at all. */
#define KORRIN32_ERR_NO_SOUND_DEVICE (-100)
/** An audio export called outside StartServer..StopServer. */
#define KORRIN32_ERR_NOT_STARTED (-400)

#ifdef __cplusplus
extern "C" {
#endif

/* The header is plain C: its types are typedefs with C's names. */
/* NOLINTBEGIN(modernize-use-using, readability-identifier-naming) */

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

/*
 * One capture session per process. A host creates a capture window, connects it to one of the
 * drivers 0..9, starts the session with `MIPTVInitCapture` and grabs frames; every delivered frame
 * is copied into the library's image buffer and counted. Exports that take a window answer 0 (and
 * send nothing) when the handle names no window; a window without a connected driver fails every
 * capture request with 0. Only streaming (`MIPTVToggleOverlay`, `MIPTVCaptureSequenceNoFile`)
 * runs a thread of the library: streamed frames are copied and counted on that thread,
 * exclusively with the host's reads of the image buffer, the frame size and the frame counter.
 */

/** Capability word of `MIPTVDriverConnect`: the driver can overlay (stream into the window). */
#define KORRIN32_CAPS_OVERLAY 1
/** Capability word: the driver has a video-format dialog. */
#define KORRIN32_CAPS_DLG_VIDEOFORMAT 2
/** Capability word: the driver has a video-source dialog. */
#define KORRIN32_CAPS_DLG_VIDEOSOURCE 4
/** Capability word: the driver has a video-display dialog. */
#define KORRIN32_CAPS_DLG_VIDEODISPLAY 8

/** Compression code of planar YVU9 frames: the four characters "YVU9" read little-endian. */
#define KORRIN32_FOURCC_YVU9 0x39555659
/** Private compression code of the "Color QuickCam" 5-5-5 virtual camera: "CQ16". */
#define KORRIN32_FOURCC_CQ16 0x36315143
/** Private compression code of the 96 x 72 24-bit virtual camera: "PAL1". */
#define KORRIN32_FOURCC_PAL1 0x314C4150
/** Compression code of packed YUYV (4:2:2) frames, top-down (16 bits per pixel): "YUYV". */
#define KORRIN32_FOURCC_YUYV 0x56595559
/** Compression code of NV12 (4:2:0) frames, top-down (12 bits per pixel): "NV12". */
#define KORRIN32_FOURCC_NV12 0x3231564E
/** Compression code of MJPEG frames, one JPEG picture each as the camera sends it (bit count 24;
 * a frame is as long as its picture, see `MIPTMJPEGToJPEG`): "MJPG". */
#define KORRIN32_FOURCC_MJPG 0x47504A4D

/**
 * Creates the capture window, a child of `parent` at x, y (relative to the parent) of the given
 * size, visible, titled "Video Window"; it becomes the session's capture window, replacing any
 * earlier one (also when the creation fails: the session then has no capture window). `parent` may
 * be 0 (a top-level window) or a window made with `MIPTCreateWindow` or this function.
 * @param id the child-window identifier (kept, not interpreted).
 * @return the new window's handle, 0 when `parent` is neither 0 nor a window, a size is negative
 *         or the window's surface (3 x width x height bytes) cannot be allocated.
 */
KORRIN32_API int32_t MIPTVCreateCaptureWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                              int32_t parent, int32_t id);

/**
 * Connects the window to capture driver number `driver` (0..9, see `MIPTGetVideoDriverDesc`).
 * @param capabilities out, may be null: on success set to the `KORRIN32_CAPS_*` bits of the
 *        driver, all other bits 0; not written on failure.
 * @return nonzero when connected, 0 when the handle is no window or the driver cannot be opened.
 */
KORRIN32_API int32_t MIPTVDriverConnect(int32_t window, int32_t driver, int32_t* capabilities);

/** Disconnects the window's driver (streaming stops; installed callbacks stay). @return nonzero
 * on success, 0 when no driver was connected or the handle is no window. */
KORRIN32_API int32_t MIPTVDriverDisconnect(int32_t window);

/**
 * Writes the connected driver's name, zero-terminated and cut to fit, into `name`. Note the
 * order: buffer first, size second.
 * @return nonzero on success; 0 when the handle is no window, no driver is connected, `name` is
 *         null or `size` <= 0.
 */
KORRIN32_API int32_t MIPTVDriverGetName(int32_t window, char* name, int32_t size);

/**
 * Describes installed driver number `driver` (only its low 16 bits are used). Exactly 80 bytes
 * are written into each of `name` and `version` (a null pointer is skipped), a zero-terminated
 * text followed by undefined bytes; for an index without a driver both texts are empty.
 * Enumeration reads the driver list again whenever it is asked for index 0 (see "Platform layer").
 * @return nonzero when a driver with that index exists, 0 otherwise.
 */
KORRIN32_API int32_t MIPTGetVideoDriverDesc(int32_t driver, char* name, char* version);

/**
 * Queries the connected driver's current video format and writes its width, height, bit count
 * and compression code (0 = uncompressed RGB, `KORRIN32_FOURCC_*` otherwise) to the outputs (a
 * null pointer is skipped). When the handle is no window or the query fails, the outputs get the
 * values of the last successful query (all 0 if none).
 * @return the byte count of the format description, 0 when the handle is no window or no driver
 *         is connected.
 */
KORRIN32_API int32_t GetVidDevHW(int32_t window, int32_t* width, int32_t* height, int32_t* bitCount,
                                 int32_t* compression);

/**
 * Installs the library's error, status, frame and stream callbacks on the capture window and
 * restarts the frame counter at 0. May be called again after a reconnect.
 * @param unused1 ignored. @param unused2 ignored.
 * @return 0, or -10 when the capture window does not exist or has no driver connected (the
 *         counter is then unchanged).
 */
KORRIN32_API int32_t MIPTVInitCapture(int32_t unused1, int32_t unused2);

/**
 * Stops capture on `window`, removes the callbacks from the capture window and destroys the
 * capture window; later exports that use it do nothing.
 * @return 0.
 */
KORRIN32_API int32_t MIPTVCloseCapture(int32_t window);

/**
 * Allocates the image buffer that receives a copy of every delivered frame, releasing any earlier
 * one; with size <= 0 there is no buffer afterwards. The last frame size becomes 0 in every case.
 * @return 0, or -60 when the buffer cannot be allocated (there is then no buffer).
 */
KORRIN32_API int32_t MIPTVInitImageBuf(int32_t size);

/**
 * Grabs one frame; it has been copied and counted when the call returns.
 * @return nonzero on success, 0 when the handle is no window, no driver is connected or the driver
 *         delivered no frame (an unplugged camera: nothing is copied or counted).
 */
KORRIN32_API int32_t MIPTVGrabFrame(int32_t window);

/**
 * Grabs one frame without stopping (like `MIPTVGrabFrame`), then writes the buffer length, the
 * bytes used and the capture time in milliseconds of the last delivered frame (0 each when no
 * frame has arrived yet; a null pointer is skipped).
 * @return 0.
 */
KORRIN32_API int32_t MIPTVGetFrame(int32_t window, int32_t* bufferLength, int32_t* bytesUsed,
                                   int32_t* timeCaptured);

/** @return the frame counter: -1 before the first `MIPTVInitCapture`, then 0..1024 cyclically. */
KORRIN32_API int32_t MIPTVGetFrameNum(void);

/**
 * Copies the last frame that fitted into the image buffer out, up to `maximum` bytes. The frame
 * is not consumed.
 * @return bytes copied; 0 when no frame arrived, the last frame did not fit the buffer,
 *         `destination` is null or `maximum` <= 0.
 */
KORRIN32_API int32_t MIPTVGetImage(uint8_t* destination, int32_t maximum);

/**
 * A host's reader of the last frame (see `MIPTVReadImage`): `frame` is the image buffer's copy of
 * it, `length` its bytes, lent for the call only; `context` is the host's, never read by the
 * library.
 * @return what `MIPTVReadImage` is to answer.
 */
typedef int32_t (*MIPTVImageReader)(const uint8_t* frame, int32_t length, void* context);

/**
 * Lends the last frame that fitted into the image buffer (the frame `MIPTVGetImage` copies out)
 * to `reader` where it lies, so that a host converts it straight into its own picture and needs
 * no buffer of its own for the raw frame. The image buffer holds still during the call: a frame
 * delivered meanwhile by a streaming thread waits until the reader returns. The reader therefore
 * must not call the exports that use the image buffer or deliver frames (`MIPTVInitImageBuf`,
 * `MIPTVGrabFrame`, `MIPTVGetFrame`, `MIPTVGetFrameNum`, `MIPTVGetImage`, `MIPTVReadImage`,
 * `MIPTVGetPixel`, `MIPTVGetImageBuf`, `MIPTVPutImageBuf`, `StopServer`): they would wait for it.
 * The converters may be called.
 * @return the reader's result; 0 without calling it when no frame arrived, the last frame did
 *         not fit the buffer or `reader` is null.
 */
KORRIN32_API int32_t MIPTVReadImage(MIPTVImageReader reader, void* context);

/**
 * Reads byte (y - 1) x 160 + (x - 1) of the last delivered frame, read as 8-bit samples in rows
 * of 160 bytes (x and y count from 1).
 * The byte is read from the library's copy, since the driver reuses its frame memory: the image
 * buffer while it holds the last delivered frame, otherwise one copy kept aside (of a frame that
 * did not fit into the image buffer, one streamed without being copied there, or one moved out
 * before `MIPTVPutImageBuf` or `MIPTVInitImageBuf` changed the buffer).
 * @return the byte 0..255; 0 when no frame arrived yet or the byte lies outside that frame.
 */
KORRIN32_API int32_t MIPTVGetPixel(int32_t x, int32_t y);

/**
 * Copies `length` bytes from the start of the image buffer.
 * @return 0; -60 when `length` <= 0, `length` exceeds the buffer's size or `destination` is null
 *         (nothing is copied).
 */
KORRIN32_API int32_t MIPTVGetImageBuf(uint8_t* destination, int32_t length);

/**
 * Copies `length` bytes to the start of the image buffer.
 * @return 0; -60 when `length` <= 0, `length` exceeds the buffer's size or `source` is null
 *         (nothing is copied).
 */
KORRIN32_API int32_t MIPTVPutImageBuf(const uint8_t* source, int32_t length);

/**
 * Switches preview on (nonzero) or off. With preview on, a frame is delivered at every preview
 * interval while the host dispatches (`MIPTPlatformDispatch`) and drawn into the window's surface.
 * @return nonzero on success.
 */
KORRIN32_API int32_t MIPTVPreview(int32_t window, int32_t on);

/**
 * Sets the preview interval to 1000 / fps milliseconds, truncated (30 gives 33, 7 gives 142); a
 * rate <= 0 gives 0. An interval of 0 delivers no preview frames. Until a rate is set the interval
 * is 200 ms.
 * @return nonzero on success.
 */
KORRIN32_API int32_t MIPTVPreviewRate(int32_t window, int32_t fps);

/** Switches scaling of preview frames to the window's size on (there is no way to switch it off).
 * @return nonzero on success. */
KORRIN32_API int32_t MIPTVPreviewScale(int32_t window);

/** Stops copying streamed frames, then switches preview on or off. @return nonzero on success. */
KORRIN32_API int32_t MIPTVTogglePreview(int32_t window, int32_t on);

/**
 * Switches overlay on or off on `window`. Streamed frames stop being copied first. With on, a
 * streaming capture without a file is started on the capture window (frames come from a thread of
 * the library at the sequence rate, 15 per second) and every streamed frame is copied and counted
 * from then on. Off does not stop a running stream; its frames are then neither copied nor counted.
 * @return the result of the overlay request: nonzero when the driver can overlay.
 */
KORRIN32_API int32_t MIPTVToggleOverlay(int32_t window, int32_t on);

/**
 * Streaming capture into the window's capture file. No export sets a capture file, so this
 * always fails.
 * @return 0.
 */
KORRIN32_API int32_t MIPTVCaptureSequence(int32_t window);

/**
 * Starts a streaming capture without a file, as the window's sequence setup asks: with `fYield`
 * on a thread of the library while the call returns at once; without it the call returns when
 * the setup's time limit has passed, and without a time limit either no capture starts (it would
 * never end).
 * @return 0.
 */
KORRIN32_API int32_t MIPTVCaptureSequenceNoFile(int32_t window);

/**
 * The driver's own dialogs. Each is shown by the dialog provider the host registered with
 * `MIPTVSetDialogProvider`; without one, or when the provider does not offer that dialog, the
 * request fails.
 * @return the provider's result (nonzero when shown), 0 otherwise.
 */
KORRIN32_API int32_t MIPTVDlgVideoSource(int32_t window);
/** @copydoc MIPTVDlgVideoSource */
KORRIN32_API int32_t MIPTVDlgVideoFormat(int32_t window);
/** @copydoc MIPTVDlgVideoSource */
KORRIN32_API int32_t MIPTVDlgVideoDisplay(int32_t window);
/** @copydoc MIPTVDlgVideoSource */
KORRIN32_API int32_t MIPTVDlgVideoCompression(int32_t window);

/** Dialog kinds passed to a dialog provider (the numbers of the matching capture requests). */
#define KORRIN32_DLG_VIDEOFORMAT 1065
#define KORRIN32_DLG_VIDEOSOURCE 1066
#define KORRIN32_DLG_VIDEODISPLAY 1067
#define KORRIN32_DLG_VIDEOCOMPRESSION 1070

/**
 * A host's dialog provider: shows dialog `dialog` (a `KORRIN32_DLG_*` kind) for the driver
 * `device` (its item of `KORRIN32_DRIVERS`, e.g. "/dev/video0" or "virtual:rgb24-320x240") of
 * capture window `window`, modally, and answers nonzero when it was shown.
 */
typedef int32_t (*MIPTVDialogProvider)(int32_t window, int32_t dialog, const char* device,
                                       void* context);

/**
 * Registers the host's dialog provider (null removes it). `dialogs` holds the
 * `KORRIN32_CAPS_DLG_*` bits of the dialogs it offers; drivers connected afterwards report them
 * in their capability word. The provider is called on the thread that asks for a dialog.
 * @return 0.
 */
KORRIN32_API int32_t MIPTVSetDialogProvider(MIPTVDialogProvider provider, int32_t dialogs,
                                            void* context);

/* The driver's formats and picture controls, which the dialogs of a host's provider show. */

/** One format a driver can switch to. */
typedef struct KORRIN32_FORMAT {
  int32_t width;
  int32_t height;
  int32_t bitCount;
  int32_t compression; /**< 0 for uncompressed RGB, or a four-character code such as "YVU9" */
} KORRIN32_FORMAT;

/**
 * The formats the window's driver can switch to; the current one (as `GetVidDevHW` reports it)
 * is among them. A virtual camera has its one format; a V4L2 camera the sizes up to 320 x 240 it
 * lists for the formats it delivers.
 * @param formats out: the first `capacity` formats (may be null when `capacity` is 0).
 * @return the number of formats, 0 for a window without a connected driver.
 */
KORRIN32_API int32_t MIPTVDriverFormats(int32_t window, KORRIN32_FORMAT* formats, int32_t capacity);

/**
 * Switches the driver to entry `index` of `MIPTVDriverFormats`; the next grab delivers frames of
 * that format. @return nonzero on success; 0 when the driver refused (its format is unchanged)
 * or the index names no format.
 */
KORRIN32_API int32_t MIPTVDriverSetFormat(int32_t window, int32_t index);

/*
 * Modes: every size, pixel format and frame rate a driver streams, and the choice of one by a
 * size, a format and a rate a host names (its camera settings). A driver connects in the format
 * it always had (a V4L2 camera at the largest size up to 320 x 240 in 24-bit or YVU9); a host
 * that wants the camera's own sizes chooses a mode after connecting, and again after a reconnect.
 */

/** Pixel formats of a mode. `KORRIN32_PIXELS_AUTO` is a request only; `KORRIN32_PIXELS_OTHER`
 * is never requested but describes the formats of older cameras (YVU9, 5-5-5, 4- and 6-bit grey,
 * the PAL camera's private format), which `MIPTVDriverFormats` describes in detail. */
#define KORRIN32_PIXELS_AUTO 0
#define KORRIN32_PIXELS_MJPEG 1
#define KORRIN32_PIXELS_YUYV 2
#define KORRIN32_PIXELS_NV12 3
#define KORRIN32_PIXELS_RGB24 4 /**< 24-bit pixels, blue, green, red */
#define KORRIN32_PIXELS_GREY 5  /**< 8-bit grey */
#define KORRIN32_PIXELS_OTHER 6

/** The largest size a host may ask for. */
#define KORRIN32_MODE_MAX_WIDTH 3840
#define KORRIN32_MODE_MAX_HEIGHT 2160
/** A request for the largest size takes the largest offered up to this one. */
#define KORRIN32_MODE_LARGEST_WIDTH 1920
#define KORRIN32_MODE_LARGEST_HEIGHT 1080
/** A request for the default rate takes the highest offered up to this one. */
#define KORRIN32_MODE_DEFAULT_RATE 30

/** One mode a driver streams. */
typedef struct KORRIN32_MODE {
  KORRIN32_FORMAT format; /**< as `GetVidDevHW` reports it once the mode is in use */
  int32_t pixels;         /**< a `KORRIN32_PIXELS_*` format other than AUTO */
  int32_t frameRate;      /**< frames per second, rounded to the nearest whole number */
} KORRIN32_MODE;

/**
 * Every mode the window's driver offers: a virtual camera its one mode at 30 frames per second;
 * a V4L2 camera each size (discrete sizes, and the common sizes within a stepwise range) and
 * frame rate it lists for each pixel format it delivers. The current format is among them.
 * @param modes out: the first `capacity` modes (may be null when `capacity` is 0).
 * @return the number of modes, 0 for a window without a connected driver.
 */
KORRIN32_API int32_t MIPTVDriverModes(int32_t window, KORRIN32_MODE* modes, int32_t capacity);

/** `MIPTVDriverChooseMode` took a mode other than the one named: a size, format or rate the
 * driver does not offer was replaced by the nearest one it does. */
#define KORRIN32_MODE_NEAREST 1

/**
 * Chooses the mode that answers a request among `MIPTVDriverModes` and switches the driver to it;
 * the next grab delivers frames of that mode.
 * - Size: width and height both 0 for the largest offered up to `KORRIN32_MODE_LARGEST_WIDTH` x
 *   `KORRIN32_MODE_LARGEST_HEIGHT` (the smallest when every size is larger); otherwise up to
 *   `KORRIN32_MODE_MAX_WIDTH` x `KORRIN32_MODE_MAX_HEIGHT`, and a size not offered takes the
 *   nearest (the least sum of the width and height differences, the larger on a tie).
 * - Format: `KORRIN32_PIXELS_AUTO` takes the first the driver offers at the chosen size of MJPEG,
 *   YUYV, NV12, RGB24, GREY, then the older formats. A named format the driver offers at any size
 *   restricts the choice of size to that format's sizes; one it does not offer counts as AUTO.
 * - Rate: 0 for the highest offered up to `KORRIN32_MODE_DEFAULT_RATE` (the lowest when every
 *   rate is higher); otherwise the nearest offered (the higher on a tie).
 * @param pixels a `KORRIN32_PIXELS_*` format other than OTHER.
 * @param chosen out, may be null: the mode taken (unchanged on failure).
 * @return 0 when the mode is the one named; `KORRIN32_MODE_NEAREST` when something named was
 *         replaced; `KORRIN32_ERR_REFUSED` for a size, format or rate out of range (one of width
 *         and height 0, a negative number, a size above the largest); `KORRIN32_ERR_INVALID` for
 *         a window without a connected driver; `KORRIN32_ERR_DRIVER_REFUSED` when the driver
 *         would not switch (it keeps its format).
 */
KORRIN32_API int32_t MIPTVDriverChooseMode(int32_t window, int32_t width, int32_t height,
                                           int32_t pixels, int32_t frameRate,
                                           KORRIN32_MODE* chosen);

/** Kinds of a driver control. */
#define KORRIN32_CONTROL_INTEGER 1
#define KORRIN32_CONTROL_BOOLEAN 2
#define KORRIN32_CONTROL_MENU 3

/** One picture control of a driver (brightness, contrast, a pattern ...). */
typedef struct KORRIN32_CONTROL {
  int32_t id;   /**< what `MIPTVDriverSetControl` names it by */
  int32_t kind; /**< a `KORRIN32_CONTROL_*` kind */
  int32_t minimum;
  int32_t maximum;
  int32_t step;
  int32_t defaultValue;
  int32_t value; /**< the current value */
  char name[32]; /**< zero-terminated, cut to fit */
} KORRIN32_CONTROL;

/**
 * The picture controls of the window's driver with their current values.
 * @param controls out: the first `capacity` controls (may be null when `capacity` is 0).
 * @return the number of controls, 0 for a window without a connected driver.
 */
KORRIN32_API int32_t MIPTVDriverControls(int32_t window, KORRIN32_CONTROL* controls,
                                         int32_t capacity);

/**
 * The name of the menu item `value` of menu control `id`, zero-terminated into `name` of `size`
 * bytes (cut to fit). @return nonzero when the control has such an item; an item the driver
 * skips answers 0.
 */
KORRIN32_API int32_t MIPTVDriverControlItem(int32_t window, int32_t id, int32_t value, char* name,
                                            int32_t size);

/**
 * Sets control `id` to `value`; it shows from the next frame, also while preview runs.
 * @return nonzero on success, 0 for an unknown control or a value the driver refuses.
 */
KORRIN32_API int32_t MIPTVDriverSetControl(int32_t window, int32_t id, int32_t value);

/*
 * Frame tap: the camera's frames as the driver delivers them, for a host that looks at the
 * stream (a motion detector) without showing it. Tapped frames are neither copied into the image
 * buffer, nor counted, nor drawn, nor converted: the tap costs the grabs and nothing else. A
 * preview frame that comes in time serves the tap too (it is then also copied, counted and drawn
 * as every preview frame is), so a tap beside preview adds grabs only where preview has none to
 * give.
 */

/**
 * A host's frame tap, called on the thread that dispatches (`MIPTPlatformDispatch`) with one
 * frame of capture window `window`: `format` is the driver's current format (as `GetVidDevHW`
 * reports it: 24-bit frames are bottom-up, `KORRIN32_FOURCC_*` frames top-down, an MJPEG frame as
 * long as its picture), `bytes` its `length` bytes. Both are lent for the call only. The tap runs
 * while the library holds the window's driver: it must not call the capture exports (they would
 * wait for it); it copies or reads what it needs and returns.
 */
typedef void (*MIPTVFrameTap)(int32_t window, const KORRIN32_FORMAT* format, const uint8_t* bytes,
                              int32_t length, void* context);

/**
 * Installs `tap` on the capture window, replacing any earlier one, at up to `fps` frames a
 * second: from then on, while the host dispatches, a frame goes to the tap every 1000 / fps
 * milliseconds (truncated). A preview frame (see `MIPTVPreview`) serves when it comes up to an
 * eighth of the interval early or half an interval late; otherwise the window grabs a frame for
 * the tap alone. Frames the host grabs itself (`MIPTVGrabFrame`) and streamed frames never go to
 * the tap, and a frame the driver fails to deliver is skipped without a report. The tap stays
 * installed across driver reconnects; `MIPTVCloseCapture` removes it with the window.
 * @param fps 1..1000; 0 (or a null `tap`) removes the tap.
 * @param context handed to every call of `tap`, never read by the library.
 * @return nonzero on success; 0 when the handle is no window, `fps` is out of its range, or a
 *         tap is to be installed while no driver is connected (an installed tap then stays as it
 *         was). Removing a tap works with or without a driver.
 */
KORRIN32_API int32_t MIPTVSetFrameTap(int32_t window, int32_t fps, MIPTVFrameTap tap,
                                      void* context);

/* DrawDib display: software drawing into the surface behind a device context (`MIPTGetDC`). */

/** @return a new DrawDib handle, 0 on failure. */
KORRIN32_API int32_t MIPTVDrawDibOpen(void);

/** Closes a DrawDib handle. @return nonzero on success, 0 for a handle that is not open. */
KORRIN32_API int32_t MIPTVDrawDibClose(int32_t drawDib);

/**
 * Prepares drawing of source-width x source-height images of `bitCount` bits (24, or 16 for
 * 5-5-5; a negative source height means top-down rows) into a destination of the given size on
 * device context `dc`.
 * @return nonzero on success; 0 for a bad handle, a size <= 0 or an unsupported bit count.
 */
KORRIN32_API int32_t MIPTVDrawDibBegin(int32_t drawDib, int32_t dc, int32_t destWidth,
                                       int32_t destHeight, int32_t srcWidth, int32_t srcHeight,
                                       int32_t bitCount);

/**
 * Draws a whole image, stretched, at 0, 0 of the destination size into `dc`. Rows are
 * 4-byte aligned as in a bitmap. Relies on an earlier `MIPTVDrawDibBegin` with the same device
 * context and sizes.
 * @return nonzero on success; 0 when not begun with the same context and sizes or `bits` is null.
 */
KORRIN32_API int32_t MIPTVDrawDibDraw(int32_t drawDib, int32_t dc, int32_t destWidth,
                                      int32_t destHeight, const uint8_t* bits, int32_t srcWidth,
                                      int32_t srcHeight, int32_t bitCount);

/** Ends drawing on a DrawDib handle. @return nonzero on success. */
KORRIN32_API int32_t MIPTVDrawDibEnd(int32_t drawDib);

/** Realizes the handle's palette on `dc` (a true-colour display has nothing to realize).
 * @return the number of palette entries mapped, 0 on a true-colour display or a bad handle. */
KORRIN32_API int32_t MIPTVDrawDibRealize(int32_t drawDib, int32_t dc);

/**
 * Splits a packed platform version number (`MIPTGetVersion`) into major (low byte) and minor
 * (second byte) version; null outputs are skipped.
 * @return 3 when bit 31 is clear; otherwise 2 when the major version is below 4, else 1.
 */
KORRIN32_API int32_t GetWindowsVersion(int32_t version, int32_t* major, int32_t* minor);

/**
 * Writes "Windows version %d.%d\n" (low byte, second byte of `MIPTGetVersion`) followed directly
 * by "MS-DOS version %d.%d" (high byte, third byte), without a terminating zero, into `text`,
 * which must hold 46 bytes (null is skipped).
 * @return 0.
 */
KORRIN32_API int32_t MIPTGetWinVer(char* text);

/* ==== Platform layer: drivers, dispatch and surfaces ======================================== */

/*
 * Korrin32 carries its own small window system. Windows, device contexts, DrawDib displays and
 * palettes are `int32_t` handles, non-zero, never reused while the process lives. Every window
 * owns a memory surface of its size (24-bit, blue, green, red); drawing goes into it and a host
 * reads it out to show it.
 *
 * Capture drivers 0..9 come from the environment variable `KORRIN32_DRIVERS`, a comma-separated
 * list whose items are V4L2 device paths ("/dev/video0") or virtual cameras ("virtual:NAME").
 * Unset: every V4L2 capture node, in device-number order, or "virtual:rgb24-320x240" when there
 * is none. Set but empty: no drivers. Items beyond the tenth and items that name nothing are
 * skipped. A device that exists but does not work (cannot be opened, is no V4L2 device, does not
 * capture) stays in the list, named by its path, with "not working: " and the reason as its
 * version, and cannot be connected; unset, only metadata nodes (V4L2 without capture) are left
 * out. Virtual cameras draw a moving test pattern (colour bars, a moving block,
 * a frame counter, the time), or with ",scene=NAME" after the name a scripted grey scene for
 * motion tests (see the README). With ",replay=N" after the name a camera draws (and for MJPEG
 * compresses) each of its first N frames once, when it is first grabbed, and then hands out those
 * N frames again in a loop, frame N + k a copy of frame k, so that a grab costs what a real
 * camera's costs; N frames of the camera's largest frame must fit in 64 MB, or the item names
 * nothing. All rows are bottom-up except the YVU9 planes, which are top-down:
 *
 * | NAME              | size      | bits | compression            | bytes   |
 * |-------------------|-----------|------|------------------------|---------|
 * | rgb24-160x120     | 160 x 120 | 24   | 0                      | 57600   |
 * | rgb24-320x240     | 320 x 240 | 24   | 0                      | 230400  |
 * | rgb24-640x480     | 640 x 480 | 24   | 0                      | 921600  |
 * | rgb555-160x120    | 160 x 120 | 16   | 0                      | 38400   |
 * | rgb555-320x240    | 320 x 240 | 16   | 0                      | 153600  |
 * | yvu9-160x120      | 160 x 120 | 9    | KORRIN32_FOURCC_YVU9   | 21600   |
 * | yvu9-320x240      | 320 x 240 | 9    | KORRIN32_FOURCC_YVU9   | 86400   |
 * | quickcam4         | 160 x 120 | 4    | 0, inverted grey, "QuickCam ..."  | 9600 |
 * | quickcam6         | 160 x 120 | 8    | 0, 6-bit inverted grey, "QuickCam ..." | 19200 |
 * | colorquickcam16   | 160 x 120 | 16   | KORRIN32_FOURCC_CQ16, "Color QuickCam ..." | 38400 |
 * | grey8-160x120     | 160 x 120 | 8    | 0                      | 19200   |
 * | pal-96x72         | 96 x 72   | 24   | KORRIN32_FOURCC_PAL1   | 20736   |
 */

/**
 * @return a file descriptor that becomes readable when the window system has work (preview
 *         frames due); watch it for reading and call `MIPTPlatformDispatch` then. It belongs to
 *         the library and stays valid for the life of the process; -1 if it cannot be created.
 */
KORRIN32_API int32_t MIPTPlatformDispatchFd(void);

/**
 * Runs the work that is due on the calling thread (the host's window thread): delivers due
 * preview frames to the frame callback and draws them into the capture windows' surfaces, and
 * hands due frames to the frame taps (`MIPTVSetFrameTap`). Never blocks. A host without an event
 * loop may call it at any time.
 * @return the number of preview frames delivered (frames grabbed for a tap alone not counted).
 */
KORRIN32_API int32_t MIPTPlatformDispatch(void);

/**
 * Creates a plain window (for a host without a toolkit: the parent of the capture window, or a
 * surface to draw into).
 * @param parent 0 for a top-level window, or a window.
 * @return the handle, 0 when `parent` is neither 0 nor a window, a size is negative or the
 *         window's surface (3 x width x height bytes) cannot be allocated.
 */
KORRIN32_API int32_t MIPTCreateWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                      int32_t parent);

/** Destroys a window and its children (a capture window among them stops capturing).
 * @return nonzero on success, 0 for a handle that is no window. */
KORRIN32_API int32_t MIPTDestroyWindow(int32_t window);

/** @return nonzero when the handle names an existing window. */
KORRIN32_API int32_t MIPTIsWindow(int32_t window);

/** @return the window's device context (the same for the window's whole life), 0 for a handle
 *          that is no window. */
KORRIN32_API int32_t MIPTGetDC(int32_t window);

/**
 * Copies a window's surface out: rows top-down (as on a screen), 3 x width bytes each, blue,
 * green, red. Width and height are written first (null pointers are skipped), so a host may ask
 * with a null destination to learn the size.
 * @return bytes copied (3 x width x height), 0 when the handle is no window, `destination` is
 *         null or `maximum` is smaller than the surface.
 */
KORRIN32_API int32_t MIPTGetWindowSurface(int32_t window, uint8_t* destination, int32_t maximum,
                                          int32_t* width, int32_t* height);

/** @return a number that changes every time something is drawn into the window's surface (a host
 *          repaints when it changed), 0 for a handle that is no window. */
KORRIN32_API int32_t MIPTGetSurfaceSerial(int32_t window);

/** @return the packed platform version: the kernel release's major number in the low byte, its
 *          minor in the second byte, its patch level in the third, and bit 31 set. */
KORRIN32_API int32_t MIPTGetVersion(void);

/* ==== Display and palettes ================================================================== */

/** Bytes of a palette record held by the library (`MIPTVPutLocalPalette` and friends). */
#define KORRIN32_PALETTE_RECORD_SIZE 1032
/** The capture driver's palette file, relative to the current directory. */
#define KORRIN32_PALETTE_FILE "mipt_prv.pal"

/*
 * Palette records are the platform's LOGPALETTE: a 16-bit version (0x300), a 16-bit entry count,
 * then 4 bytes per entry (red, green, blue, flags). Displays are true-colour, never palette-based.
 */

/**
 * Stretches a bottom-up 24-bit image (rows padded to 4 bytes as in a bitmap) into the window's
 * surface, into the rectangle of the destination size whose top-left corner is 1, 1.
 * @return 0 (nothing is drawn for a handle that is no window, a null image or a size <= 0).
 */
KORRIN32_API int32_t DisplayDIB(int32_t window, const uint8_t* image, int32_t srcWidth,
                                int32_t srcHeight, int32_t destWidth, int32_t destHeight);

/** Hands a 17-entry grey palette (0, 16, ..., 240, then 255) to the DrawDib handle.
 * @return nonzero on success, 0 for a handle that is not open. */
KORRIN32_API int32_t MIPTSetBWPalette(int32_t drawDib);

/**
 * Creates a palette from the caller's record and selects it into `dc`; with entries, also hands
 * it to the DrawDib handle.
 * @return nonzero on success; -10 for a record with 0 entries or a null record; 0 for a bad
 *         handle.
 */
KORRIN32_API int32_t MIPTVSetPaletteEntries(int32_t dc, int32_t drawDib, const void* palette);

/**
 * Reads system palette entries 10..245 into a record with room for 236 entries. Displays here
 * are true-colour, so only `palVersion` is set (0x300, when the record is not null).
 * @return -50.
 */
KORRIN32_API int32_t MIPTVGetSystemPaletteEntries(int32_t window, void* palette);

/** Stores 1032 bytes as the local palette (null is ignored). @return 0. */
KORRIN32_API int32_t MIPTVPutLocalPalette(const void* palette);
/** Copies the local palette's 1032 bytes out (all 0 until stored) and sets the length to 1032
 * (null pointers are skipped). @return 0. */
KORRIN32_API int32_t MIPTVGetLocalPalette(void* palette, int32_t* length);
/** Stores 1032 bytes as the frame palette (null is ignored). @return 0. */
KORRIN32_API int32_t MIPTVPutFramePalette(const void* palette);
/** Copies the frame palette's 1032 bytes out and sets the length to 1032. @return 0. */
KORRIN32_API int32_t MIPTVGetFramePalette(void* palette, int32_t* length);

/**
 * Lets the capture driver sample `frames` frames and build a palette of `colours` colours (up to
 * 256) from them.
 * @return nonzero on success, 0 for a handle that is no window, no driver, or a count <= 0.
 */
KORRIN32_API int32_t MIPTVPaletteAuto(int32_t window, int32_t frames, int32_t colours);

/**
 * Lets the capture driver write its current palette to `KORRIN32_PALETTE_FILE`: a RIFF "PAL "
 * file whose 20-byte header is followed by the palette record.
 * @return nonzero on success, 0 for a handle that is no window, no driver or a write error.
 */
KORRIN32_API int32_t MIPTVPaletteSave(int32_t window);

/**
 * Reads up to 946 bytes from byte 20 of `KORRIN32_PALETTE_FILE` into `buffer`; a missing file
 * leaves the buffer untouched.
 * @param unused ignored.
 * @return 0.
 */
KORRIN32_API int32_t MIPTVPaletteLoad(int32_t unused, void* buffer);

/** No effect. @return 0. */
KORRIN32_API int32_t MIPTVPaletteDisplay(int32_t unused, const void* palette);

/* ==== Pixel format conversion =============================================================== */

/*
 * The converters turn raw capture layouts into 24-bit pixels: blue, green, red, rows of exactly
 * 3 x width bytes with no gap. They keep the source's row order unless they say otherwise, write
 * only into the destination's stated output, allocate nothing and keep no state. A size that is
 * zero or negative, or whose output would not fit in an `int32_t`, converts nothing; the result
 * is then the one each function names.
 */

/**
 * Converts 4-bit inverted grey, two pixels per byte (the high nibble is the left pixel), into
 * 24-bit grey through the 4-bit grey table that `StartServer` builds: nibble n becomes three bytes
 * of table entry 15 - n, so 0 is black (0), 1 is 240, 2 is 224, ..., 15 is 16. Before
 * `StartServer` the table is all zeros and every pixel comes out black.
 * @param source count bytes.
 * @param count number of source bytes.
 * @param destination receives 6 x count bytes.
 * @return 6 x count, also for a count of 0 or less, when nothing is written; 0 (nothing written)
 *         when 6 x count does not fit in an `int32_t` or a pointer is null.
 */
KORRIN32_API int32_t MIPTQuick4to24(const uint8_t* source, int32_t count, uint8_t* destination);

/**
 * Converts 6-bit inverted grey, one pixel per byte, into 24-bit grey through the 6-bit grey table
 * that `StartServer` builds: value v becomes three bytes 4 x (63 - v), so 0 gives 252 and 63
 * gives 0. Before `StartServer` every pixel comes out black.
 *
 * Bad input: only the low six bits of each byte count; a byte above 63 converts as its value
 * modulo 64 (64 gives 252), so no byte reads outside the table.
 * @param source count bytes.
 * @param count number of source bytes.
 * @param destination receives 3 x count bytes.
 * @return 3 x count, also for a count of 0 or less, when nothing is written; 0 (nothing written)
 *         when 3 x count does not fit in an `int32_t` or a pointer is null.
 */
KORRIN32_API int32_t MIPTQuick6to24(const uint8_t* source, int32_t count, uint8_t* destination);

/**
 * Converts 8-bit grey (0 black, 255 white, no palette) into 24-bit grey: each byte three times.
 * @param source count bytes.
 * @param count number of source bytes.
 * @param destination receives 3 x count bytes.
 * @return 3 x count, also for a count of 0 or less, when nothing is written; 0 (nothing written)
 *         when 3 x count does not fit in an `int32_t` or a pointer is null.
 */
KORRIN32_API int32_t MIPT8to24(const uint8_t* source, int32_t count, uint8_t* destination);

/**
 * Converts 16-bit 5-5-5 colour (little-endian words: bits 0-4 blue, 5-9 green, 10-14 red, bit 15
 * ignored) into 24-bit pixels: each 5-bit value goes into the top five bits of its byte and the
 * low three bits are 0 (0x7FFF gives 248, 248, 248). The source is converted in groups of
 * 8 pixels (16 bytes); a tail of fewer than 16 bytes is not converted and the matching output
 * bytes are left as they are, though the result still counts them.
 * @param source count bytes.
 * @param count number of source bytes.
 * @param destination receives 24 x (count / 16) bytes.
 * @return 3 x count / 2, truncated towards zero, also for a count of 0 or less, when nothing is
 *         written; 0 (nothing written) when that does not fit in an `int32_t`.
 */
KORRIN32_API int32_t MIPT16to24(const uint8_t* source, int32_t count, uint8_t* destination);

/**
 * Turns the luma plane of a 160 x 120 planar frame upside down into 24-bit grey: output row r is
 * the 160 bytes that start 160 x (r + 1) bytes before source + endOffset, each byte three times.
 *
 * Bad input: with an end offset below 19200 (a partial plane) the output rows whose source row
 * would start before `source` are black, so nothing before `source` is read.
 * @param source endOffset bytes; the last 19200 of them are the plane (top row first).
 * @param endOffset the plane's end, 19200 for a whole plane.
 * @param destination receives 57600 bytes (160 x 120 pixels).
 * @return 3 x endOffset, also for an end offset of 0 or less, when nothing is written; 0
 *         (nothing written) when that does not fit in an `int32_t`.
 */
KORRIN32_API int32_t MIPTIndeoRawto24(const uint8_t* source, int32_t endOffset,
                                      uint8_t* destination);

/**
 * Converts a planar YVU9 frame into a bottom-up 24-bit image (the first source row becomes the
 * last output row). The source is a width x height luma plane (top row first), then the V plane
 * and the U plane of (width / 4) x (height / 4) samples each, one per 4 x 4 block. With
 * dv = 2 x V - 256 and du = 2 x U - 256: blue = y + du, green = y - dv / 6 (truncated) - du / 8
 * (rounded down), red = y + dv, each limited to 0..255.
 *
 * Bad input: a width or height that is not a multiple of 4 is accepted; the planes are then
 * (width / 4) x (height / 4) (truncated) and the pixels of the partial blocks at the right and
 * bottom edges take the chroma of the nearest whole block. A frame narrower or lower than
 * 4 pixels has empty chroma planes and converts as grey (every pixel y, y, y).
 * @param source width x height + 2 x (width / 4) x (height / 4) bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives 3 x width x height bytes.
 * @return 3 x width x height; 0 (nothing written) when width or height is 0 or negative or the
 *         output would not fit in an `int32_t`.
 */
KORRIN32_API int32_t MIPTYVU9To24(const uint8_t* source, int32_t width, int32_t height,
                                  uint8_t* destination);

/*
 * The YUV formats of today's cameras use BT.601 in limited range (luma 16..235, chroma 16..240
 * around 128), in integers at 1/64: with l = ((149 x (Y - 16)) >> 1) + 32, d = U - 128 and
 * e = V - 128,
 *   blue  = (l + 129 x d) >> 6
 *   green = (l - 25 x d - 52 x e) >> 6
 *   red   = (l + 102 x e) >> 6
 * where >> rounds down (an arithmetic shift) and each result is limited to 0..255: within one
 * level of the exact equations everywhere, and every sum fits 16 bits. Luma below 16
 * or above 235 is not clipped first, so it comes out darker than black or brighter than white
 * before the limit. The converters write a bottom-up image: the first source row is the last
 * output row.
 */

/**
 * Converts a packed YUYV (4:2:2) frame into a bottom-up 24-bit image. Each row is
 * (width + 1) / 2 groups of four bytes Y0 U Y1 V (top row first); both pixels of a group take its
 * U and V. For an odd width the row still ends in a whole group, whose Y1 is not shown.
 * @param source 4 x ((width + 1) / 2) x height bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives 3 x width x height bytes.
 * @return 3 x width x height; 0 (nothing written) when width or height is 0 or negative, the
 *         output would not fit in an `int32_t` or a pointer is null.
 */
KORRIN32_API int32_t MIPTYUYVTo24(const uint8_t* source, int32_t width, int32_t height,
                                  uint8_t* destination);

/**
 * Converts a planar NV12 (4:2:0) frame into a bottom-up 24-bit image. The source is the
 * width x height luma plane (top row first), then (height + 1) / 2 rows of (width + 1) / 2 byte
 * pairs U V, one pair for each 2 x 2 block of pixels (the blocks at an odd right or bottom edge
 * are cut).
 * @param source width x height + 2 x ((width + 1) / 2) x ((height + 1) / 2) bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives 3 x width x height bytes.
 * @return 3 x width x height; 0 (nothing written) as for `MIPTYUYVTo24`.
 */
KORRIN32_API int32_t MIPTNV12To24(const uint8_t* source, int32_t width, int32_t height,
                                  uint8_t* destination);

/*
 * MJPEG, the compressed format of most USB cameras: each frame is a baseline JPEG picture, but
 * UVC cameras leave out the Huffman tables (the decoder is to use the standard ones of the JPEG
 * standard's annex K) and the JFIF header a JPEG file begins with. A frame may be padded after its
 * end-of-image marker.
 */

/** Bytes an MJPEG frame grows by at most when `MIPTMJPEGToJPEG` makes it a file. */
#define KORRIN32_MJPEG_FILE_EXTRA 438

/**
 * Reads the picture size of an MJPEG frame from its frame header, after checking that the frame
 * is a whole baseline picture as `MIPTMJPEGToJPEG` does (nothing is decoded).
 * @param frame `length` bytes.
 * @param width out: the width in pixels (a null pointer is skipped).
 * @param height out: the height in pixels (a null pointer is skipped).
 * @return 0; `KORRIN32_ERR_CORRUPT_FRAME` for a frame that is not a whole baseline picture (the
 *         outputs are then unchanged); `KORRIN32_ERR_REFUSED` for a null frame or a length <= 0.
 */
KORRIN32_API int32_t MIPTMJPEGSize(const uint8_t* frame, int32_t length, int32_t* width,
                                   int32_t* height);

/**
 * Decodes an MJPEG frame into a bottom-up 24-bit image (blue, green, red; rows of 3 x width
 * bytes), with the standard Huffman tables when the frame has none.
 * @param frame `length` bytes.
 * @param width the width in pixels the frame must have.
 * @param height the height in pixels the frame must have.
 * @param destination receives 3 x width x height bytes.
 * @return 3 x width x height; `KORRIN32_ERR_CORRUPT_FRAME` for a frame that is truncated or
 *         damaged anywhere (also where a decoder would only warn and show grey) or whose picture
 *         is not width x height (the destination may then hold part of a picture);
 *         `KORRIN32_ERR_REFUSED` (nothing written) for a null pointer, a length <= 0 or a size
 *         that is 0, negative or whose output would not fit in an `int32_t`.
 */
KORRIN32_API int32_t MIPTMJPEGTo24(const uint8_t* frame, int32_t length, int32_t width,
                                   int32_t height, uint8_t* destination);

/**
 * Makes an MJPEG frame a JPEG file without decoding it: the frame's bytes as they are, with a
 * JFIF header after the start-of-image marker unless the frame begins with one, the standard
 * Huffman tables before the scan unless the frame defines tables, and any padding after the
 * end-of-image marker cut off. A frame that needs none of this comes out byte for byte.
 * @param frame `length` bytes.
 * @param destination receives the file.
 * @param capacity bytes at destination; at least length + `KORRIN32_MJPEG_FILE_EXTRA`.
 * @return the file's length; `KORRIN32_ERR_CORRUPT_FRAME` for a frame that is not a whole
 *         baseline picture (truncated, no end-of-image marker, progressive, not JPEG at all);
 *         `KORRIN32_ERR_IMAGE_BUFFER` (nothing written) when capacity is too small;
 *         `KORRIN32_ERR_REFUSED` (nothing written) for a null pointer or a length <= 0.
 */
KORRIN32_API int32_t MIPTMJPEGToJPEG(const uint8_t* frame, int32_t length, uint8_t* destination,
                                     int32_t capacity);

/**
 * Converts the fixed 160 x 120 planar frame (a luma plane of 19200 bytes, then two chroma planes
 * of 40 x 30 samples at byte offsets 19200 and 20400, one sample per 4 x 4 block) into 24-bit
 * pixels in the source's row order. With a and d the block's samples of the first and second
 * chroma plane: blue = y + a, green = y - a / 2 - d / 6 (both rounded down), red = y + d, each
 * modulo 256 (the sums wrap; they are not limited).
 * @param source 21600 bytes.
 * @param destination receives 57600 bytes.
 * @return 0 (nothing written when a pointer is null).
 */
KORRIN32_API int32_t MIPTVYUVtoRGB(const uint8_t* source, uint8_t* destination);

/**
 * Cuts the centre of a 192 x 144 24-bit picture (rows of 576 bytes): output row r (0..119) is the
 * 480 bytes of source row 12 + r from pixel 16 on. Nothing is scaled; the first 12 source rows
 * are never read.
 * @param source 82944 bytes.
 * @param unused ignored.
 * @param destination receives 57600 bytes (160 x 120 pixels, rows of 480 bytes).
 * @return 57600; 0 (nothing written) when a pointer is null.
 */
KORRIN32_API int32_t MIPTPaltoNTSC(const uint8_t* source, int32_t unused, uint8_t* destination);

/**
 * Cuts the centre of a 96 x 72 24-bit picture (rows of 288 bytes): output row r (0..59) is the
 * 240 bytes of source row 6 + r from pixel 8 on.
 * @param source 20736 bytes.
 * @param unused ignored.
 * @param destination receives 14400 bytes (80 x 60 pixels, rows of 240 bytes).
 * @return 14400; 0 (nothing written) when a pointer is null.
 */
KORRIN32_API int32_t MIPTPaltoNTSCSmall(const uint8_t* source, int32_t unused,
                                        uint8_t* destination);

/**
 * Copies count bytes front to back. Source and destination do not overlap.
 * @param source count bytes.
 * @param count number of bytes; 0 or less copies nothing.
 * @param destination receives count bytes.
 * @return count, whatever its sign.
 */
KORRIN32_API int32_t MIPTCopyBuffer(const void* source, int32_t count, void* destination);

/* ==== Image utilities ======================================================================= */

/*
 * Images are the 24-bit layout above (3 bytes per pixel) or 8-bit grey (1 byte per pixel), rows
 * without gaps; widths and heights are in pixels. The utilities work on caller memory only and
 * never read or write outside the buffers their arguments describe. A width or height that is
 * zero or negative, or an output that would not fit in an `int32_t`, processes nothing and
 * gives 0.
 */

/**
 * Doubles an image in both directions. Destination row 2r holds source row r in its even
 * columns and, in each odd column 2c + 1, the interpolated midpoint of source pixels c, c + 1 and
 * c + 2: (3 x p0 + 6 x p1 - p2 + 4) / 8 rounded down and limited to 0..255, per byte. The odd
 * rows 1 .. 2 x height - 5 are the midpoints of the even rows 2k, 2k + 2 and 2k + 4; the last two
 * odd rows copy the even rows above them.
 *
 * Bad input: the midpoints of the last two columns of an even row need pixels beyond the row;
 * the row's last pixel stands in for them, so column 2 x width - 1 repeats the last pixel and
 * column 2 x width - 3 is (3 x p0 + 5 x p1 + 4) / 8. An image one row high gives row 1 as a copy
 * of row 0.
 * @param source width x height x (3 or 1) bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives (2 x width) x (2 x height) pixels, 4 x width x height x (3 or 1)
 *        bytes.
 * @param flag24 nonzero for a 24-bit image, 0 for 8-bit grey.
 * @return bytes written, 4 x width x height x bytes per pixel; 0 for a bad size.
 */
KORRIN32_API int32_t ImageMagnify(const uint8_t* source, int32_t width, int32_t height,
                                  uint8_t* destination, int32_t flag24);

/**
 * `ImageMagnify` of a 24-bit image.
 * @param source width x height x 3 bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives 12 x width x height bytes.
 * @return 12 x width x height; 0 for a bad size.
 */
KORRIN32_API int32_t MIPTMagnifyImage(const uint8_t* source, int32_t width, int32_t height,
                                      uint8_t* destination);

/**
 * Halves an image in both directions: each destination byte is the sum of the four bytes of its
 * 2 x 2 source block, each divided by 4 (truncated) before adding, so it can be up to 3 below the
 * true average (four 255s give 252).
 *
 * Bad input: with an odd width or height the last source column or row is not used.
 * @param source width x height x (3 or 1) bytes.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives (width / 2) x (height / 2) x (3 or 1) bytes.
 * @param flag24 nonzero for a 24-bit image, 0 for 8-bit grey.
 * @return (width / 2) x (height / 2) x bytes per pixel (divisions truncated); 0 for a bad size.
 */
KORRIN32_API int32_t ImageMinify(const uint8_t* source, int32_t width, int32_t height,
                                 uint8_t* destination, int32_t flag24);

/**
 * Halves a 24-bit image without averaging: keeps the pixels of rows 0, 2, 4, ... and columns
 * 0, 2, 4, ..., giving height / 2 rows of width / 2 pixels.
 *
 * Bad input: with an odd width or height the last column or row is dropped. Nothing is written
 * when width or height is 0 or negative or the source size is below width x height x 3.
 * @param source sourceSize bytes, at least width x height x 3.
 * @param sourceSize the source's size in bytes; it only sets the result.
 * @param width width in pixels.
 * @param height height in pixels.
 * @param destination receives (width / 2) x (height / 2) x 3 bytes.
 * @return sourceSize / 4, truncated towards zero, whatever was written.
 */
KORRIN32_API int32_t MIPTDownSampleImage(const uint8_t* source, int32_t sourceSize, int32_t width,
                                         int32_t height, uint8_t* destination);

/**
 * Resizes a 24-bit image with bilinear interpolation in single precision (note the heights before
 * the widths). Same size: an exact copy. Otherwise, with sy = (H - 1) / (h - 1) and
 * sx = (W - 1) / (w - 1), destination pixel (i, j) samples the source at y = sy x i, x = sx x j:
 * top = (1 - fx) x P(row, col) + fx x P(row, col + 1), bottom the same one row lower,
 * value = (1 - fy) x top + fy x bottom truncated, per byte (row, col the truncated y, x; fy, fx
 * their fractional parts). A neighbour of weight 0 (the last row or column) is not read.
 *
 * Bad input: a destination of one row (or one column) has no step between samples; it takes the
 * first source row (or column), as if sy (or sx) were 0. A neighbour that rounding puts past the
 * last source row or column is replaced by the last one, so nothing outside the source is read.
 * @param source sourceWidth x sourceHeight x 3 bytes.
 * @param sourceHeight source height in pixels.
 * @param sourceWidth source width in pixels.
 * @param destination receives width x height x 3 bytes.
 * @param height destination height in pixels.
 * @param width destination width in pixels.
 * @param unused ignored.
 * @return width x height x 3; 0 (nothing written) for a bad size.
 */
KORRIN32_API int32_t ResizeImage(const uint8_t* source, int32_t sourceHeight, int32_t sourceWidth,
                                 uint8_t* destination, int32_t height, int32_t width,
                                 int32_t unused);

/**
 * Marks the bytes that changed between two frames, for sending only those. Bytes 0..5 (a header)
 * are copied from the current frame. From byte 6 on, a byte whose difference from the previous
 * frame is below the threshold is unchanged and becomes 0; when it ends a run of at most
 * longestSuppressed changed bytes, that run is set back to 0 too (noise). A changed byte keeps its
 * value, except that 0 is written as 1. A changed run that reaches the end of the frame stays.
 * @param previous length bytes.
 * @param current length bytes.
 * @param length frame length in bytes; 0 or less marks nothing.
 * @param threshold smallest difference that counts as a change.
 * @param longestSuppressed longest run of changed bytes that is dropped as noise.
 * @param destination receives length bytes.
 * @return the number of bytes that remain marked as changed (the header not counted).
 */
KORRIN32_API int32_t MIPTMaskFrame(const uint8_t* previous, const uint8_t* current, int32_t length,
                                   int32_t threshold, int32_t longestSuppressed,
                                   uint8_t* destination);

/**
 * Rebuilds a frame from the previous frame and a mask of `MIPTMaskFrame`: bytes 0..5 are copied
 * from the mask; from byte 6 on a mask byte 0 takes the previous frame's byte, any other is the
 * new byte, where a mask byte 1 (sent for 0 and 1 alike) is first set to 0 in the mask itself and
 * so gives 0.
 * @param previous length bytes.
 * @param mask length bytes; its bytes 1 are changed to 0.
 * @param length frame length in bytes; 0 or less applies nothing.
 * @param destination receives length bytes.
 * @return the number of nonzero mask bytes from byte 6 on.
 */
KORRIN32_API int32_t MIPTApplyMask(const uint8_t* previous, uint8_t* mask, int32_t length,
                                   uint8_t* destination);

/**
 * Run-length encodes a buffer. Records: a control byte N of 0x00..0x7F followed by a value byte
 * stands for N copies of the value; a control byte 0x80 + N is followed by N literal bytes. Runs
 * of 2 to 127 equal bytes become repeat records, the bytes between them literal records of at
 * most 126 bytes. The encoding never grows beyond the input: input that does not compress fails.
 * @param count input length in bytes; 0 or less encodes nothing and succeeds with 0.
 * @param input count bytes.
 * @param encodedLength receives the encoded length, 0 on failure; may be null.
 * @param destination at least count bytes; the encoder writes no more.
 * @return count on success; 0 on failure (or for a null pointer).
 */
KORRIN32_API int32_t MIPTRunLengthEncodeBuffer(int32_t count, const uint8_t* input,
                                               int32_t* encodedLength, uint8_t* destination);

/**
 * Decodes the records of `MIPTRunLengthEncodeBuffer` while encoded bytes remain. Before each
 * record the decoded length plus its count is compared with the capacity.
 *
 * Bad input: a last record that runs past the encoded length (a repeat record without its value
 * byte, a literal record with fewer bytes than it announces) is not decoded; the result is the
 * length decoded before it.
 * @param encodedLength encoded length in bytes; 0 or less gives 0.
 * @param encoded encodedLength bytes.
 * @param capacity size of the destination in bytes; a negative capacity counts as 0.
 * @param destination capacity bytes.
 * @return the decoded length, or 0 when the decoded data would exceed the capacity.
 */
KORRIN32_API int32_t MIPTRunLengthDecodeBuffer(int32_t encodedLength, const uint8_t* encoded,
                                               int32_t capacity, uint8_t* destination);

/**
 * Byte stuffing that frees the value 255. Escaping (direction 0): 0xFE becomes 0xFE 0x00, 0xFF
 * becomes 0xFE 0x01, other bytes are copied. Unescaping (direction nonzero): 0xFE 0x00 gives
 * 0xFE, 0xFE 0x01 gives 0xFF, 0xFE followed by any other byte gives nothing (both dropped), other
 * bytes are copied.
 *
 * Bad input: when unescaping, a lone 0xFE at the end of the input is not consumed and gives
 * nothing.
 * @param source length bytes.
 * @param length input length in bytes; 0 or less gives 0.
 * @param destination 2 x length bytes for escaping, length bytes for unescaping.
 * @param direction 0 to escape, nonzero to unescape.
 * @return escaping: length plus the number of pairs written. Unescaping: the input bytes consumed
 *         minus the pairs read, which is the number of bytes written when every pair is valid
 *         (each invalid pair adds one). 0 when 2 x length does not fit in an `int32_t`.
 */
KORRIN32_API int32_t ReplaceCode(const uint8_t* source, int32_t length, uint8_t* destination,
                                 int32_t direction);

/**
 * Encodes bytes as radix-64 text, the characters for the values 0 to 63 being (in order)
 *   +-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz
 * with no fill character and no line breaks. Each group of 3 bytes b0, b1, b2
 * gives the characters of b0 >> 2, (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6, b2 & 63.
 * Before each group the encoder checks that 4 more characters fit within the maximum; if not it
 * stops and writes no terminating zero. After the last group it writes a terminating zero, which
 * the maximum does not count.
 *
 * Bad input: a last group of 1 or 2 bytes still gives 4 characters, the missing bytes counting as
 * 0 (they are not read). A length of 0 or less writes only the terminating zero; a negative
 * maximum writes nothing.
 * @param text maximum + 1 bytes.
 * @param source length bytes.
 * @param length number of source bytes.
 * @param maximum the most characters to write.
 * @return the number of characters written without the terminating zero: 4 per group.
 */
KORRIN32_API int32_t MIPTToBase64(char* text, const uint8_t* source, int32_t length,
                                  int32_t maximum);

/**
 * Decodes radix-64 text (the characters of `MIPTToBase64`; a character with its top bit set
 * decodes like the same character without it, any other byte is invalid). The text is read in
 * groups of up to 4 characters; a group ends after 4 characters, at the end of the text or after
 * an invalid character, which counts in the group with the value -1. A group of g characters gives
 * g - 1 bytes. Decoding stops after a group that held an invalid character. The decoding table is
 * built on the first call, safely when several threads make it at once.
 * @param destination 3 bytes for every 4 characters, rounded up.
 * @param text count characters (a terminating zero is not needed and, if counted, is invalid).
 * @param count number of characters; 0 or less gives 0.
 * @return the number of bytes written plus the number of characters not consumed (0 when the
 *         whole text was consumed).
 */
KORRIN32_API int32_t MIPTFromBase64(uint8_t* destination, const char* text, int32_t count);

/**
 * @param data length bytes.
 * @param length number of bytes.
 * @return the sum of the bytes modulo 256 (0..255); 0 for a length of 0 or less.
 */
KORRIN32_API int32_t MIPTCheckSum(const uint8_t* data, int32_t length);

/**
 * Writes a buffer to a file in byte mode (created or truncated), and closes it.
 * @param data length bytes.
 * @param length number of bytes; 0 or less leaves the file empty.
 * @param fileName path of the file.
 * @return the number of bytes written; 0 when the file cannot be opened or written.
 */
KORRIN32_API int32_t MIPTBuffertoFile(const uint8_t* data, int32_t length, const char* fileName);

/**
 * Reads up to length bytes from the start of a file in byte mode, and closes it.
 * @param fileName path of the file.
 * @param destination length bytes.
 * @param length the most bytes to read; 0 or less reads nothing.
 * @return the number of bytes read; 0 when the file cannot be opened.
 */
KORRIN32_API int32_t MIPTFiletoBuffer(const char* fileName, uint8_t* destination, int32_t length);

/*
 * The copies below let a host without pointers move bytes between its strings, arrays of 32-bit
 * numbers and byte arrays. They copy front to back and convert nothing (no character set, no byte
 * order); source and destination do not overlap.
 */

/**
 * Copies the smaller of length and maximum bytes.
 * @param source that many bytes.
 * @param length number of bytes offered.
 * @param destination that many bytes.
 * @param maximum the most bytes the destination takes.
 * @return the smaller of length and maximum (nothing is copied when it is 0 or less).
 */
KORRIN32_API int32_t MIPTStringtoLong(const void* source, int32_t length, void* destination,
                                      int32_t maximum);

/**
 * Copies an array of 32-bit numbers into a string, refusing implausible calls.
 * @param source length bytes, and at least the first 32-bit number (read whatever the length).
 * @param length number of bytes.
 * @param destination length bytes.
 * @return -1 when length > 32000, the source is null, or its first 32-bit number is 0 or
 *         negative; otherwise length itself when length <= 0 (nothing copied); -1 when
 *         length > 20000; otherwise length, after copying length bytes.
 */
KORRIN32_API int32_t MIPTLongtoString(const void* source, int32_t length, void* destination);

/**
 * Copies length bytes (nothing when length is 0 or less). Also exported as `MIPTBytetoString`.
 * @param source length bytes.
 * @param length number of bytes.
 * @param destination length bytes.
 * @return length.
 */
KORRIN32_API int32_t MIPTStringtoByte(const void* source, int32_t length, void* destination);

/** `MIPTStringtoByte` under its second name. */
KORRIN32_API int32_t MIPTBytetoString(const void* source, int32_t length, void* destination);

/**
 * Copies length bytes (nothing when length is 0 or less). Also exported as `BytetoLong` and
 * `BytetoByte`.
 * @param source length bytes.
 * @param length number of bytes.
 * @param destination length bytes.
 * @return 0.
 */
KORRIN32_API int32_t LongtoByte(const void* source, int32_t length, void* destination);

/** `LongtoByte` under its second name. */
KORRIN32_API int32_t BytetoLong(const void* source, int32_t length, void* destination);

/** `LongtoByte` under its third name. */
KORRIN32_API int32_t BytetoByte(const void* source, int32_t length, void* destination);

/* ==== Still-image codec ===================================================================== */

/*
 * A compressed still image is a 6-byte header (type as 16 bits, width and height as signed 16 bits,
 * each little-endian) followed by its data. With n = 3 x width x height bytes of 24-bit image:
 * type 1 keeps the top four bits of every component, two components per byte (the first in the
 * high nibble), (n + 1) / 2 data bytes; type 2 keeps every pixel as a 4-bit grey level, the
 * rounded root mean square of its three 4-bit components, two pixels per byte, (n / 3 + 1) / 2
 * data bytes. An odd last component or pixel takes a high nibble of its own. Images whose width
 * or height is 0 or negative (a 16-bit field above 32767 reads as negative) have no data.
 */

/**
 * Compresses a 24-bit image.
 * @param source 3 x width x height bytes.
 * @param type 1 (4-bit components) or 2 (4-bit grey); only the low 16 bits are used.
 * @param width width in pixels; only the low 16 bits are used, as a signed number.
 * @param height height in pixels; only the low 16 bits are used, as a signed number.
 * @param destination 6 bytes plus the data size above; no work space beyond that is used.
 * @return the bytes written, 6 plus the data size, for types 1 and 2 (6 for an image without
 *         data); 1 for any other type, after the header has been written.
 */
KORRIN32_API int32_t MIPTCompressImage(const uint8_t* source, int32_t type, int32_t width,
                                       int32_t height, uint8_t* destination);

/**
 * Expands a compressed image to 24 bits. Components decode with their low four bits 0 (15 gives
 * 240); type 2 gives three equal bytes per pixel.
 * @param compressed the header and the data size above.
 * @param width receives the header's width (signed), for every type.
 * @param height receives the header's height (signed), for every type.
 * @param destination n bytes.
 * @return n, the bytes written, for types 1 and 2 (0 for an image without data); 1 for any other
 *         type, with nothing written to the destination.
 */
KORRIN32_API int32_t MIPTUnCompressImage(const uint8_t* compressed, int32_t* width, int32_t* height,
                                         uint8_t* destination);

/* ==== Video codec =========================================================================== */

/*
 * A small lossy codec for 160 x 120 and 80 x 60 frames. A compressed frame is the flags word
 * (4 bytes, little-endian) followed by a bit stream of the frame's residual. The previous frame
 * for prediction lives in a reference buffer that the caller owns and passes to every call; after
 * each call of either direction it holds the reconstructed planar frame, so an encoder and a
 * decoder that start from the same reference and process the same frames in order keep identical
 * references. Start a sequence, and recover from a lost frame, with an intra frame.
 *
 * Flags word: bits 0-1 quality q (luma keeps its top 7 - q bits); bits 2-3 size mode (0: a
 * 160 x 120 source coded at 80 x 60, 1: an 80 x 60 source, 2: a 160 x 120 source, 3: no frame);
 * bit 4 colour (24-bit source) or grey (8-bit source); bit 5 intra (prediction within the frame)
 * or inter (prediction from the reference). Bits 6-31 are carried in the frame but not used.
 * Coded size w x h: 80 x 60 for size modes 0 and 1, 160 x 120 for size mode 2; the planar frame
 * (the reference) is w x h x 9 / 8 bytes: 5,400 or 21,600.
 *
 * Bit stream: bits fill each byte from bit 0 upwards. Each item starts with a 2-bit code value:
 * 0 the value 128; 1 a repeat of the previous value (1 bit selector, then n - 1 in 2 bits for
 * n = 1..4 or n - 5 in 8 bits for n = 5..260); 2 a value of 121..135 other than 128, through
 * further 2-bit code values; 3 an 8-bit literal, where the literal 128 ends the stream. Every
 * number, the 2-bit code values included, is stored least significant bit first on both sides.
 * The previous value starts as 0. Unused bits of the last counted byte are written as 0.
 */

/**
 * Builds a flags word.
 * @param intra nonzero for an intra frame.
 * @param colour nonzero for a 24-bit source, 0 for an 8-bit grey source.
 * @param sizeMode size mode; only its low 2 bits are used.
 * @param quality quality; only its low 2 bits are used.
 * @return quality + 4 x size mode + 16 (colour) + 32 (intra), e.g. 59 for (1, 1, 2, 3).
 */
KORRIN32_API int32_t MakeCompressFlags(int32_t intra, int32_t colour, int32_t sizeMode,
                                       int32_t quality);

/**
 * Compresses one frame and updates the reference to the frame the decoder will reconstruct.
 * Sizes below for a source of b bytes per pixel (3 colour, 1 grey):
 * @param source 160 x 120 x b bytes (size modes 0 and 2) or 80 x 60 x b bytes (size mode 1),
 *        bottom-up rows without gap.
 * @param reference the planar frame of the coded size: 5,400 or 21,600 bytes. Its contents matter
 *        only to inter frames.
 * @param work scratch space of the larger of the source's size and the planar frame: 57,600 bytes
 *        always suffice (a grey source of size mode 1 needs 5,400, of size mode 2 21,600).
 * @param output 4 bytes plus the larger of the planar frame and the worst-case stream (10 bits per
 *        planar byte, the 10-bit end marker, one byte): 27,006 bytes for size mode 2, 6,756 for
 *        size modes 0 and 1; 4 bytes for size mode 3.
 * @param flags the flags word; it is written unchanged to the first 4 bytes of the output.
 * @return the length of the compressed frame, 4 + the coded length; 0 for size mode 3 (only the
 *         flags word has been written).
 */
KORRIN32_API int32_t CompressVideo(const uint8_t* source, uint8_t* reference, uint8_t* work,
                                   uint8_t* output, int32_t flags);

/**
 * Decompresses one frame into a 160 x 120 24-bit image (bottom-up, blue, green, red; frames coded
 * at 80 x 60 are magnified) and updates the reference. A grey frame gives three equal bytes per
 * pixel. A stream that ends early, or that breaks off in an item, reads no further than the
 * buffer: the residual it did not deliver counts as unchanged (the rest of an inter frame keeps
 * the reference, the rest of an intra frame continues its last luma level with neutral chroma).
 * @param compressed the compressed frame in a buffer of at least 4 + 27,002 bytes for size mode 2
 *        (the stream is never read further) and 4 + 14,400 bytes for size modes 0 and 1, whose
 *        80 x 60 image the decoder builds behind the flags word, over the stream.
 * @param output 57,600 bytes.
 * @param reference the planar frame of the coded size: 5,400 or 21,600 bytes.
 * @param flags receives the frame's flags word, for every size mode.
 * @return 57600; 0 for size mode 3 (nothing written but the flags word).
 */
KORRIN32_API int32_t DecompressVideo(uint8_t* compressed, uint8_t* output, uint8_t* reference,
                                     int32_t* flags);

/* ==== Audio engine ========================================================================== */
/*
 * Sound is 8-bit unsigned mono (128 = silence) at 11,025 samples per second, in both directions.
 * Recording fills a ring of eight one-second slots; `GetAudioIn` turns the oldest waiting slot
 * into a packet of the audio type it was recorded under: a 4-byte header (the type as a 32-bit
 * little-endian value) and the payload.
 *
 * | type | payload                                   | `GetAudioIn` answers |
 * |------|-------------------------------------------|----------------------|
 * | 0    | 50 speech frames (8000 samples), 1650 B   | 1654                 |
 * | 1    | 35 speech frames (5600 samples), 1155 B   | 1159                 |
 * | 2    | 25 speech frames (4000 samples), 825 B    | 829                  |
 * | 3    | 22 speech frames (3520 samples of 1/3 s)  | 730                  |
 * | 5    | 11,025 raw samples                        | 11025                |
 * | 6    | 8000 raw samples                          | 8000                 |
 * | 7    | 5512 raw samples                          | 5512                 |
 * | 8    | 4000 raw samples                          | 4000                 |
 *
 * Devices: -1 is ALSA's "default" PCM; n >= 0 is the n-th PCM (counted from 0) among ALSA's
 * device name hints that can record (input) or play (output), in the order ALSA lists them.
 * Recording and playback run on threads of the library; the exports are called from one host
 * thread.
 *
 * Every export of this section needs the engine except `PMAudioDownSample` and the library-global
 * values (the input and output device numbers, the audio threshold), which keep what the host set
 * across `StartServer` and `StopServer`. The others, before `StartServer` and after `StopServer`,
 * touch nothing and answer KORRIN32_ERR_NOT_STARTED.
 *
 * Results of the wave device calls: 0 success, 1 other device error, 2 no device with that
 * number, 4 device already open or busy, 5 device not open, 7 out of memory, 32 the device does
 * not take the sound format, -100 no sound device at all.
 */

/**
 * Opens the input device chosen with `SetCurrWaveInDev` and starts recording into the ring
 * (emptied first), with four buffers queued at all times.
 * @param unused ignored.
 * @param queryOnly nonzero: only check that the device opens in the sound format, record nothing.
 * @return 0; -100 no sound input device (whatever the device number); 32 format not supported;
 *         2, 4 (also when the input is already open), 1 or 7 as listed above.
 */
KORRIN32_API int32_t InitAudioIn(int32_t unused, int32_t queryOnly);

/**
 * Turns the oldest waiting slot into a packet and consumes the slot.
 * @param packet out: at least 4 + 11,025 bytes; written only when a slot is waiting.
 * @return 0 when nothing is waiting; otherwise the packet length: the coded size + 4 for the
 *         speech types 0..3, the sample count (without the header) for the raw types 5..8;
 *         -1 for a null pointer.
 */
KORRIN32_API int32_t GetAudioIn(uint8_t* packet);

/** @return the number of slots waiting, 0..7. Overrun loses the oldest seconds silently. */
KORRIN32_API int32_t StatusAudioIn(void);

/**
 * Level statistics of the oldest waiting slot (not consumed): the largest and smallest sample
 * and the sum of the first 8000 samples divided by 8000, rounded down. With nothing waiting:
 * -256, 256 and 0. Null pointers are skipped.
 * @return 0.
 */
KORRIN32_API int32_t GetAudioStats(int32_t* maximum, int32_t* minimum, int32_t* average);

/**
 * Stops recording; the buffers in the device are filed into the ring at once with what they
 * hold (empty ones are dropped) and fresh ones queued, but recording stays stopped until the
 * input is closed and opened again.
 * @return 0, or 5 when the input is not open.
 */
KORRIN32_API int32_t ResetAudioIn(void);

/**
 * Closes the input without a reset first: the buffers in the device are filed into the ring with
 * what they hold, none is queued again. Waiting slots stay readable.
 * @return 0, or 5 when the input is not open.
 */
KORRIN32_API int32_t XCloseAudioIn(void);

/** Resets and closes the input; as `XCloseAudioIn`. @return 0, or 5 when it is not open. */
KORRIN32_API int32_t CloseAudioIn(void);

/** Chooses the input device of the next `InitAudioIn` (initially -1). Needs no engine.
 *  @return 0. */
KORRIN32_API int32_t SetCurrWaveInDev(int32_t device);

/** @return the input device number `InitAudioIn` uses. */
KORRIN32_API int32_t GetCurrWaveInDev(void);

/**
 * Sets the audio type (low 16 bits of `type`; initially 0) for buffers recorded from now on;
 * type 3 records buffers of 3675 samples (1/3 s), the others of 11,025.
 * @return 0, or -1 for a type other than 0..3, 5..8 (nothing changes).
 */
KORRIN32_API int32_t SetAudioType(int32_t type);

/** Stores the audio threshold (initially 5; nothing uses it). Needs no engine.
 *  @return 0, or -1 outside 0..100. */
KORRIN32_API int32_t SetAudioThreshold(int32_t threshold);

/**
 * Opens the default output device (-1, whatever `SetCurrWaveOutDev` stored). On success no
 * buffer is queued and `StatusAudioOut` answers 1.
 * @param unused ignored.
 * @return 0; -100 no sound output device; 32 format not supported; 4 (also when the output is
 *         already open), 1 or 7.
 */
KORRIN32_API int32_t InitAudioOut(int32_t unused);

/**
 * Decodes a packet, stretches it to 11,025 samples (3675 for type 3) and queues it for playing.
 * Only as many bytes are read as the packet's type (its first byte) says. Near its end the
 * stretch's position passes the last decoded sample; that sample is held there instead of
 * reading past the samples (the stretch's own last-sample correction then overwrites the end).
 * @return 0 when queued; -1 for a type outside the table or a null pointer; -2 when the playback
 *         buffer cannot be allocated; 5 when the output is not open.
 */
KORRIN32_API int32_t PlayAudioOut(const uint8_t* packet);

/**
 * @return the playing flag: 1 from `InitAudioOut` until the last queued buffer has finished (or
 *         `CloseAudioOut`), then 0. `PlayAudioOut` does not set it again, so once the queue has
 *         drained it stays 0 while later packets play; `AudioOutBuffers` tells whether they do.
 */
KORRIN32_API int32_t StatusAudioOut(void);

/** @return the number of queued buffers not yet played. */
KORRIN32_API int32_t AudioOutBuffers(void);

/** Stops playing; every queued buffer is returned at once. @return 0, or 5 when not open. */
KORRIN32_API int32_t StopAudioOut(void);

/** Stops playing and closes the output. @return 0, or 5 when it is not open. */
KORRIN32_API int32_t CloseAudioOut(void);

/** Stores an output device number (initially -1); `InitAudioOut` does not use it. Needs no
 *  engine. @return 0. */
KORRIN32_API int32_t SetCurrWaveOutDev(int32_t device);

/** @return the stored output device number. */
KORRIN32_API int32_t GetCurrWaveOutDev(void);

/**
 * Shrinks n samples to m (1 <= m < n): the first and last samples are kept, the ones between
 * are (1 - f) x src[i - 1] + f x src[i] at the positions r, 2r, ... (r = n / m, f its fractional
 * part, the same for every sample), truncated. For m = 1 the one sample is the first. Needs no
 * engine. The positions r, 2r, ... fall into one more source interval than there are inner
 * destination samples; the walk stops once only the last sample's place is left, so exactly m
 * samples are written and nothing beyond the destination.
 * @param source n samples. @param destination out: m samples.
 * @return the number of samples written (m), or -1 unless 1 <= m < n or for null pointers.
 */
KORRIN32_API int32_t PMAudioDownSample(const uint8_t* source, uint8_t* destination,
                                       int32_t sourceCount, int32_t destinationCount);

/* ==== Speech and sample coding ============================================================== */
/*
 * Speech frames are GSM 06.10 full-rate frames of 33 bytes for 160 samples, as libgsm writes
 * them; 8-bit samples pass through the library's own mu-law-style companding pair on their way
 * to and from the codec's 16-bit samples. The library's one codec state carries from call to call,
 * so a stream must be coded in order.
 */

/**
 * Codes 8-bit samples as speech frames; a last frame with fewer than 160 samples is filled up
 * with silence. Needs the engine.
 * @param samples `count` samples (low 16 bits of `count`, taken as signed).
 * @param frames out: 33 x ceil(count / 160) bytes.
 * @return the number of bytes written; 0 for a count of 0 or less or null pointers;
 *         KORRIN32_ERR_NOT_STARTED outside StartServer..StopServer.
 */
KORRIN32_API int32_t PMCompressAudioGSM(const uint8_t* samples, int32_t count, uint8_t* frames);

/**
 * The library's differential code: with `smooth` nonzero every inner sample first becomes
 * (left / 2 + itself + right / 2) / 2; then the sample differences are quantised to the steps
 * -64 .. 64 (codes 121..135, written over `samples`) and packed with the residual bit code.
 * @param coded out: at least (count x 10 + 10) / 8 + 1 bytes.
 * @param unused ignored.
 * @return the coded length in bytes, or -1 for a negative count or null pointers.
 */
KORRIN32_API int32_t CompressAudio(uint8_t* samples, int32_t count, int32_t smooth, uint8_t* coded,
                                   int32_t unused);

/**
 * Decodes the differential code into at most `maximum` samples, each limited to 0..255. Reading
 * stops at the stream's end marker.
 * @param coded the stream. A stream without its end marker is read no further than a stream of
 *        `maximum` + 1 samples can reach: (maximum x 10 + 20) / 8 + 1 bytes.
 * @param unused ignored.
 * @return the number of samples written, or 0 when the stream holds more than `maximum` (nothing
 *         useful written), `maximum` is 0 or less, or a pointer is null.
 */
KORRIN32_API int32_t DecompressAudio(const uint8_t* coded, int32_t unused, uint8_t* samples,
                                     int32_t maximum);

/**
 * Speed of coding `frames` (low 16 bits) speech frames with a fresh codec state.
 * @return for types 0..3 samples coded per second (0 for no frames); 32000 for types 5..8;
 *         -1 for other types (low 16 bits of `type`).
 */
KORRIN32_API int32_t TestAudioCompression(int32_t frames, int32_t type);

/**
 * Speed of decoding `frames` all-zero frames (which the codec rejects, so the call itself is
 * measured) with a fresh codec state.
 * @return for types 0..3 samples per second; 44100 for types 5..8; -1 for other types.
 */
KORRIN32_API int32_t TestAudioDecompression(int32_t frames, int32_t type);

/** Sets a type byte. @return 0 and the byte is set for a type of 0..2; otherwise -1. */
KORRIN32_API int32_t MIPTSetAudioType(uint8_t* typeByte, int32_t type);

/**
 * Takes a type byte: reports it in `type` and clears it.
 * @return 0, or -1 (nothing changed) when the byte is above 2 or a pointer is null.
 */
KORRIN32_API int32_t MIPTGetAudioType(uint8_t* typeByte, int32_t* type);

/** Kept for hosts that call it; does nothing. @return 0. */
KORRIN32_API int32_t MIPTacmStreamOpen(int32_t unused);

/** The same as `MIPTacmStreamOpen`. @return 0. */
KORRIN32_API int32_t MIPTACMChooseFormat(int32_t unused);

/* NOLINTEND(modernize-use-using, readability-identifier-naming) */

#ifdef __cplusplus
}
#endif
