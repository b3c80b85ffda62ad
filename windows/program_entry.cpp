#include "windows/program_entry.h"

#include "windows/video_cap.h"

namespace vantelo {

bool EnterProgram(VideoCap& window) {
  if (!window.load()) {
    window.unload();
    return false;
  }
  if (window.startsWithDebugLines()) {
    window.OpenDebugWindow();
  }
  if (window.headless()) {
    return true;
  }
  if (window.context().settings.LoadInTray) {
    window.startInTray();
  } else {
    window.show();
  }
  return true;
}

} // namespace vantelo
