#pragma once

#include <QString>

namespace vantelo {

/// Where the FTP logon stands. A logon takes two ticks: the one that logs on (LogonAccepted when
/// the server took it) and the one that records the connection (Connected).
enum class FtpLink { LoggedOff, LogonAccepted, Connected };

/// Where the FTP transport stands: how far its logon got, and whether a written picture waits
/// to be sent. A picture waits for the control only while it is pending.
class FtpUploadState {
public:
  FtpLink link() const { return link_; }
  void setLink(FtpLink link) { link_ = link; }

  /// A JPEG has been written and waits for upload.
  bool imagePending() const { return imagePending_; }
  void pictureWritten() { imagePending_ = true; }
  /// The capture tick found the FTP control still busy: the newest picture goes once it is free.
  bool uploadWaiting() const { return uploadWaiting_; }
  void waitForControl() { uploadWaiting_ = imagePending_; }
  /// The pending picture goes now to `remoteName`; nothing waits any more, whatever the
  /// upload's outcome.
  void sendingStarted(const QString& remoteName) {
    imagePending_ = false;
    uploadWaiting_ = false;
    publishedName_ = remoteName;
  }
  /// The remote name the last upload went to, which the removal before the next one removes
  /// (unless the uploads are atomic); empty before the first upload.
  const QString& publishedName() const { return publishedName_; }

private:
  FtpLink link_ = FtpLink::LoggedOff;
  bool imagePending_ = false;
  bool uploadWaiting_ = false;
  QString publishedName_;
};

} // namespace vantelo
