#pragma once

#include <QUrl>

namespace vantelo {

/// The platform shell's "open": a web address in the browser, the HTML help in the viewer.
class Shell {
public:
  virtual ~Shell() = default;
  virtual void open(const QUrl& url) = 0;
};

} // namespace vantelo
