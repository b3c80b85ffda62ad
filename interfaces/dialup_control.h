#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

namespace vantelo {

/// Connection state codes of the dial-up control.
inline constexpr int32_t kDialUpStateNone = 0;          ///< nothing started yet
inline constexpr int32_t kDialUpStateFirstProgress = 1; ///< 1..8191: bringing the link up
inline constexpr int32_t kDialUpStateLastProgress = 8191;
inline constexpr int32_t kDialUpStateConnected = 8192; ///< the link is up
/// Codes above kDialUpStateConnected: the connection ended or failed.

/// The dialler the station drives: phonebook entries, credentials, an asynchronous dial with
/// state codes, and hang-up. Calls never throw; the ones that can fail return false and leave
/// the state code to tell the caller what happened.
///
/// Connected, state and hang-up concern only the connection this control dialled itself: a link
/// that the user or another program brought up is never reported or ended by it.
class DialUpControl {
public:
  /// The state-change event: called on every change of the state code, with the new code
  /// (callers may ignore it).
  using StateChangedHandler = std::function<void(int32_t state)>;

  virtual ~DialUpControl() = default;

  /// Number of phonebook entries (0 on a machine without dial-up networking).
  virtual int32_t entryCount() const = 0;
  /// Name of entry `index` (0-based); empty when the index is out of range.
  virtual QString entryName(int32_t index) const = 0;

  virtual void setEntryToDial(const QString& name) = 0;
  virtual void setUserName(const QString& user) = 0;
  virtual void setPassword(const QString& password) = 0;
  virtual void setDomain(const QString& domain) = 0;
  /// Re-reads the phonebook and the parameters of the entry to dial.
  virtual void refreshParameters() = 0;

  /// True while the connection this control dialled exists.
  virtual bool connected() const = 0;
  virtual int32_t state() const = 0;
  /// Readable English text of the current state.
  virtual QString stateText() const = 0;

  /// Starts bringing the entry to dial up and returns before the link is up; false when it could
  /// not even be started (the state code then reads above kDialUpStateConnected).
  virtual bool dial() = 0;
  /// Ends the connection this control dialled; afterwards connected() reads false.
  virtual bool hangUp() = 0;

  void setStateChangedHandler(StateChangedHandler handler) { OnStateChanged = std::move(handler); }

protected:
  void notifyStateChanged(int32_t state) const {
    if (OnStateChanged) {
      OnStateChanged(state);
    }
  }

private:
  StateChangedHandler OnStateChanged;
};

/// A dialler for a machine without dial-up networking: no entries, never connected.
class NoDialUpControl final : public DialUpControl {
public:
  int32_t entryCount() const override { return 0; }
  QString entryName(int32_t) const override { return {}; }
  void setEntryToDial(const QString&) override {}
  void setUserName(const QString&) override {}
  void setPassword(const QString&) override {}
  void setDomain(const QString&) override {}
  void refreshParameters() override {}
  bool connected() const override { return false; }
  int32_t state() const override { return kDialUpStateNone; }
  QString stateText() const override { return QStringLiteral("No dial-up networking"); }
  bool dial() override { return false; }
  bool hangUp() override { return true; }
};

} // namespace vantelo
