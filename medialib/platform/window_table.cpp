/*
 * Keeps windows in a table by handle, with a second map from device context to handle, both
 * guarded by one mutex. Creation builds a window completely before entering it in the maps;
 * destruction takes a whole family out under the lock and stops its captures afterwards. Lookups
 * hand out shared pointers, so a window found earlier outlives its removal for as long as a caller
 * holds it.
 */
#include "platform/window_table.h"

#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/capture_window.h"
#include "platform/handles.h"

namespace korrin::platform {
namespace {

std::mutex tableMutex;
std::map<std::int32_t, std::shared_ptr<Window>> windows;
std::map<std::int32_t, std::int32_t> windowByDc;

// Expects tableMutex to be held. An unknown handle adds nothing; otherwise a window comes before
// its descendants, found by scanning the whole table once per member.
void collectFamily(std::int32_t handle, std::vector<std::shared_ptr<Window>>& family) {
  const auto it = windows.find(handle);
  if (it == windows.end()) {
    return;
  }
  family.push_back(it->second);
  for (const auto& [child, window] : windows) {
    if (window->parent == handle) {
      collectFamily(child, family);
    }
  }
}

} // namespace

Window::Window(std::int32_t handle_, std::int32_t parent_, const Rect& rect_, std::int32_t id_,
               std::string title_)
    : handle(handle_), parent(parent_), rect(rect_), id(id_), title(std::move(title_)),
      dc(nextHandle()), surface(rect_.width, rect_.height) {}

Window::~Window() = default;

std::int32_t createWindow(WindowKind kind, const Rect& rect, std::int32_t parent, std::int32_t id,
                          const std::string& title) {
  if (rect.width < 0 || rect.height < 0 || (parent != 0 && !findWindow(parent))) {
    return 0;
  }
  const std::int32_t handle = nextHandle();
  if (handle == 0) {
    return 0;
  }
  std::shared_ptr<Window> window;
  try {
    window = std::make_shared<Window>(handle, parent, rect, id, title);
    if (kind == WindowKind::Capture) {
      window->capture = std::make_unique<CaptureWindow>(handle, window->surface);
    }
  } catch (const std::bad_alloc&) {
    return 0; // a surface too large for memory: creation fails, as for any other refusal
  } catch (const std::length_error&) {
    return 0; // a surface larger than any allocation can be
  }
  // The constructor draws the context's handle from nextHandle too, so handles can run out after
  // the window got its own. Nothing is in the table yet, so the window is simply dropped.
  if (window->dc == 0) {
    return 0;
  }
  std::lock_guard lock(tableMutex);
  windowByDc[window->dc] = handle;
  windows[handle] = std::move(window);
  return handle;
}

bool destroyWindow(std::int32_t handle) {
  std::vector<std::shared_ptr<Window>> family;
  {
    std::lock_guard lock(tableMutex);
    collectFamily(handle, family);
    // Erased only once the family is complete, since collectFamily is iterating over the same map.
    // The pointers in family keep the windows alive for the shutdown below.
    for (const auto& window : family) {
      windowByDc.erase(window->dc);
      windows.erase(window->handle);
    }
  }
  // Outside the lock: stopping a capture joins its streaming thread.
  for (const auto& window : family) {
    if (window->capture) {
      window->capture->shutdown();
    }
  }
  return !family.empty();
}

std::shared_ptr<Window> findWindow(std::int32_t handle) {
  std::lock_guard lock(tableMutex);
  const auto it = windows.find(handle);
  return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> windowOfDc(std::int32_t dc) {
  std::lock_guard lock(tableMutex);
  const auto it = windowByDc.find(dc);
  if (it == windowByDc.end()) {
    return nullptr;
  }
  return windows.at(it->second);
}

std::vector<std::shared_ptr<Window>> captureWindows() {
  std::lock_guard lock(tableMutex);
  std::vector<std::shared_ptr<Window>> result;
  for (const auto& [handle, window] : windows) {
    if (window->capture) {
      result.push_back(window);
    }
  }
  return result;
}

std::intptr_t sendMessage(std::int32_t window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  // The shared pointer keeps the window alive through the call, and the table's lock is already
  // released, so the handler may look up windows itself.
  const std::shared_ptr<Window> w = findWindow(window);
  if (!w || !w->capture) {
    return 0;
  }
  return w->capture->handleMessage(message, wParam, lParam);
}

} // namespace korrin::platform
