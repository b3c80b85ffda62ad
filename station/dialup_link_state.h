#pragma once

#include <QString>

namespace vantelo {

/// Where the network path stands: whether the platform dials at all, the dial-up entry in use,
/// whether a dial is outstanding, and whether the path for the uploads is up (over the LAN or a
/// dial-up line).
class DialUpLinkState {
public:
  /// The platform dials: the dial-up step, the phonebook and the hang-ups work, and the network
  /// mode is the user's to choose; without, the network is the LAN.
  bool supported() const { return supported_; }
  void setSupported(bool supported) { supported_ = supported; }

  /// Name of the dial-up entry selected by RASDialUpNumber.
  const QString& entryName() const { return entryName_; }
  void setEntryName(const QString& name) { entryName_ = name; }

  /// The network path for FTP is usable.
  bool linkUp() const { return linkUp_; }
  void setLinkUp(bool up) { linkUp_ = up; }

  /// A dial has been issued and not yet found dead.
  bool dialRequested() const { return dialRequested_; }
  void dialIssued() { dialRequested_ = true; }
  /// The dial came to nothing; the link stays as it is.
  void dialAbandoned() { dialRequested_ = false; }
  /// The line is gone, dropped or hung up: no link and no dial outstanding.
  void lineDropped() {
    dialRequested_ = false;
    linkUp_ = false;
  }

private:
  bool supported_ = true;
  QString entryName_;
  bool linkUp_ = false;
  bool dialRequested_ = false;
};

} // namespace vantelo
