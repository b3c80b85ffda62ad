#pragma once

#include "interfaces/dialup_control.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantelo::test {

/// A dialler that dials nothing: its phonebook, whether it is connected, its state code and the
/// text of that state are whatever the test sets.
class FakeDialUp final : public DialUpControl {
public:
  int32_t entryCount() const override { return static_cast<int32_t>(Entries.size()); }
  QString entryName(int32_t index) const override { return Entries.value(index); }
  void setEntryToDial(const QString&) override {}
  void setUserName(const QString& user) override { UserName = user; }
  void setPassword(const QString& password) override { Password = password; }
  void setDomain(const QString& domain) override { Domain = domain; }
  void refreshParameters() override {}
  bool connected() const override { return Connected; }
  int32_t state() const override { return State; }
  QString stateText() const override { return Text; }
  bool dial() override { return false; }
  bool hangUp() override {
    ++HangUps;
    Connected = false;
    return true;
  }

  QStringList Entries;
  bool Connected = false;
  int32_t State = kDialUpStateNone;
  QString Text;
  QString UserName;
  QString Password;
  QString Domain;
  int HangUps = 0;
};

} // namespace vantelo::test
