// The message boxes a person meets: each kind with its icon and its buttons, the first button the
// default, and the answer the button clicked gives.
#include "windows/qt_message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vantelo;

class MessageBoxTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs the slot of the same name once for each row added here. Buttons and icons of Qt
  // are carried as int, so a set of two buttons fits a column just as a single one does: Ok and
  // Cancel joined by OR make one number.
  void eachKindHasItsIconAndButtons_data() {
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("shownIcon");
    QTest::newRow("notice") << MessageButtons::Ok << MessageIcon::Information
                            << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                            << int(QMessageBox::Information);
    QTest::newRow("failure") << MessageButtons::Ok << MessageIcon::Warning << int(QMessageBox::Ok)
                             << int(QMessageBox::Ok) << int(QMessageBox::Warning);
    QTest::newRow("ok or cancel") << MessageButtons::OkCancel << MessageIcon::Information
                                  << int(QMessageBox::Ok | QMessageBox::Cancel)
                                  << int(QMessageBox::Ok) << int(QMessageBox::Information);
    QTest::newRow("question") << MessageButtons::YesNo << MessageIcon::Question
                              << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
                              << int(QMessageBox::Question);
  }

  void eachKindHasItsIconAndButtons() {
    QFETCH(MessageButtons, buttons);
    QFETCH(MessageIcon, icon);
    QFETCH(int, offered);
    QFETCH(int, first);
    QFETCH(int, shownIcon);
    const std::unique_ptr<QMessageBox> box =
        QtMessageBox::makeBox(QStringLiteral("text"), buttons, icon, QStringLiteral("title"));
    QCOMPARE(int(box->standardButtons()), offered);
    // defaultButton() gives a pointer, which standardButton() turns back into the enum value. A
    // box without a default would give NoButton here and fail, since each row names a real button.
    QCOMPARE(int(box->standardButton(box->defaultButton())), first);
    QCOMPARE(int(box->icon()), shownIcon);
  }

  void theButtonClickedIsTheAnswer_data() {
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("clicked"); // QMessageBox::NoButton: Escape instead
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("yes") << MessageButtons::YesNo << int(QMessageBox::Yes) << MessageAnswer::Yes;
    QTest::newRow("no") << MessageButtons::YesNo << int(QMessageBox::No) << MessageAnswer::No;
    // A question has no Cancel button, so Escape has to come out as No.
    QTest::newRow("escape from a question")
        << MessageButtons::YesNo << int(QMessageBox::NoButton) << MessageAnswer::No;
    QTest::newRow("cancel") << MessageButtons::OkCancel << int(QMessageBox::Cancel)
                            << MessageAnswer::Cancel;
    QTest::newRow("ok") << MessageButtons::Ok << int(QMessageBox::Ok) << MessageAnswer::Ok;
  }

  void theButtonClickedIsTheAnswer() {
    QFETCH(MessageButtons, buttons);
    QFETCH(int, clicked);
    QFETCH(MessageAnswer, answer);
    const std::unique_ptr<QMessageBox> box = QtMessageBox::makeBox(
        QStringLiteral("text"), buttons, MessageIcon::Question, QStringLiteral("title"));
    // exec() blocks until the box closes, so the click is queued first and runs inside the box's
    // own event loop. With the box as context object, the call is dropped if the box is gone.
    QTimer::singleShot(0, box.get(), [&box, clicked] {
      if (clicked == QMessageBox::NoButton) {
        QTest::keyClick(box.get(), Qt::Key_Escape);
      } else {
        // button() gives null for a button the box lacks, so a row may only name one that its kind
        // offers.
        box->button(static_cast<QMessageBox::StandardButton>(clicked))->click();
      }
    });
    box->exec();
    // The answer is read from the closed box and not from exec()'s return value, so the box must
    // outlive the loop.
    QCOMPARE(QtMessageBox::answerOf(*box), answer);
  }
};

QTEST_MAIN(MessageBoxTest)
#include "test_message_box.moc"
