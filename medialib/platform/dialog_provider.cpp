/*
 * Keeps one process-wide dialog callback, with its dialog bits and context, behind a mutex.
 * Readers work on a copy of all three taken under the lock, so a concurrent replacement cannot
 * pair one callback with another's context.
 */
#include "platform/dialog_provider.h"

#include <mutex>

namespace korrin::platform {
namespace {

struct Provider {
  MIPTVDialogProvider show = nullptr;
  std::int32_t dialogs = 0;
  void* context = nullptr;
};

std::mutex providerMutex;
Provider provider;

Provider current() {
  std::lock_guard lock(providerMutex);
  return provider;
}

} // namespace

void setDialogProvider(MIPTVDialogProvider show, std::int32_t dialogs, void* context) {
  constexpr std::int32_t dialogBits = KORRIN32_CAPS_DLG_VIDEOFORMAT |
                                      KORRIN32_CAPS_DLG_VIDEOSOURCE |
                                      KORRIN32_CAPS_DLG_VIDEODISPLAY;
  std::lock_guard lock(providerMutex);
  // A null callback clears the bits and context too, so offeredDialogs() then reports 0.
  provider = show == nullptr ? Provider{} : Provider{show, dialogs & dialogBits, context};
}

std::int32_t offeredDialogs() {
  return current().dialogs;
}

std::int32_t showDialog(std::int32_t window, std::int32_t dialog, const char* device) {
  // The provider runs a modal dialog: call it without holding the lock.
  const Provider p = current();
  return p.show == nullptr ? 0 : p.show(window, dialog, device, p.context);
}

} // namespace korrin::platform
