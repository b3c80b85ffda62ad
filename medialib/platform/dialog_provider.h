#pragma once

#include <cstdint>

#include "korrin32.h"

namespace korrin::platform {

/// The host's dialog provider for the drivers' own dialogs (none until a host registers one).
void setDialogProvider(MIPTVDialogProvider provider, std::int32_t dialogs, void* context);

/// The KORRIN32_CAPS_DLG_* bits of the dialogs the provider offers.
std::int32_t offeredDialogs();

/// Shows a dialog through the provider. @return its result, 0 without a provider.
std::int32_t showDialog(std::int32_t window, std::int32_t dialog, const char* device);

} // namespace korrin::platform
