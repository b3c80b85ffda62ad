#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace korrin::platform {

class CaptureWindow;

/// A window of the library's window system: a rectangle in its parent, a visible flag, and the
/// memory surface behind its device context. Capture windows also carry their capture state.
struct Window {
  Window(std::int32_t handle_, std::int32_t parent_, const Rect& rect_, std::int32_t id_,
         std::string title_);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::int32_t handle;
  const std::int32_t parent;
  const Rect rect;
  const std::int32_t id;
  const std::string title;
  const std::int32_t dc;
  bool visible = true;
  Surface surface;
  std::unique_ptr<CaptureWindow> capture;
};

enum class WindowKind { Plain, Capture };

/// Creates a window. @return its handle; 0 when parent is neither 0 nor a window, a size is
/// negative, its surface cannot be allocated or the handles are exhausted.
std::int32_t createWindow(WindowKind kind, const Rect& rect, std::int32_t parent, std::int32_t id,
                          const std::string& title);

/// Destroys the window and its children. @return false for a handle that is no window.
bool destroyWindow(std::int32_t handle);

std::shared_ptr<Window> findWindow(std::int32_t handle);
std::shared_ptr<Window> windowOfDc(std::int32_t dc);
std::vector<std::shared_ptr<Window>> captureWindows();

/// Sends a message to a window and answers its result; 0 for a handle that is no capture window.
std::intptr_t sendMessage(std::int32_t window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam);

} // namespace korrin::platform
