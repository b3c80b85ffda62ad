#pragma once

#include "interfaces/shell.h"

namespace vantelo {

/// The shell's "open" through QDesktopServices; the result is not examined.
class DesktopShell final : public Shell {
public:
  void open(const QUrl& url) override;
};

} // namespace vantelo
