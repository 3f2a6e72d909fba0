// The program's message boxes: the text as given, one OK button with text
// only, and details offered on request when there are any.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "window/MessageBoxDialogs.h"

class TestDialogs : public QObject
{
    Q_OBJECT

    struct Seen {
        QString Text;
        QString Details;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QStringList Buttons;
        bool ButtonIcons = false;
    };

    // Shows the box through `show` and reads it while it is open.
    static Seen Inspect(const std::function<void()>& show)
    {
        Seen seen;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.Text = box->text();
            seen.Details = box->detailedText();
            seen.Icon = box->icon();
            for (QAbstractButton* button : box->buttons()) {
                seen.Buttons << button->text();
                seen.ButtonIcons = seen.ButtonIcons || !button->icon().isNull();
            }
            box->button(QMessageBox::Ok)->click();
        });
        show();
        return seen;
    }

  private slots:
    void boxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("details");
        QTest::newRow("error") << true << QString();
        QTest::newRow("information") << false << QString();
        QTest::newRow("error with details") << true << QStringLiteral("word 0x25: 0000 -> 1234");
        QTest::newRow("information with details") << false << QStringLiteral("Master / Frequency / Nominal");
    }
    void boxes()
    {
        QFETCH(bool, error);
        QFETCH(QString, details);
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("MVQ40 Setup - 1.20"));
        MessageBoxDialogs dialogs(&owner);
        const QString text = QStringLiteral("Found 1 errors verifying data in target   \r\n");
        const Seen seen = Inspect([&] {
            if (error)
                dialogs.ErrorBox(text, details);
            else
                dialogs.InfoBox(text, details);
        });
        QCOMPARE(seen.Text, text);
        QCOMPARE(seen.Icon, error ? QMessageBox::Critical : QMessageBox::Information);
        QCOMPARE(seen.Details, details);
        QVERIFY(!seen.ButtonIcons);
        // One OK button; the details add only the button that shows them.
        QCOMPARE(seen.Buttons.count(), details.isEmpty() ? 1 : 2);
        QVERIFY(seen.Buttons.contains(QStringLiteral("OK")) || seen.Buttons.contains(QStringLiteral("&OK")));
    }
    // A line of details each finding: the lines are shown whole, not
    // wrapped to the width of the box's message.
    void detailLinesStayWhole()
    {
        QWidget owner;
        MessageBoxDialogs dialogs(&owner);
        const QString longest =
            QStringLiteral("Relay 2 / Timer / Start: 2 Sec. (project 0007.DHX) -> out of range (0x05DC) (device)");
        const QString details =
            QStringLiteral("Master / Voltage / Min. limit: -5 % (project 0007.DHX) -> -7 % (device)\n") + longest;
        bool wraps = true;
        int room = 0;
        int needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto* field = box->findChild<QTextEdit*>();
            QVERIFY(field);
            wraps = field->lineWrapMode() != QTextEdit::NoWrap;
            room = field->minimumWidth() - 2 * field->frameWidth();
            needed = field->fontMetrics().horizontalAdvance(longest);
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.ErrorBox(QStringLiteral("Found 2 errors verifying data in target   \r\n"), details);
        QVERIFY(!wraps);
        QVERIFY2(room >= needed, qPrintable(QString("%1 for %2").arg(room).arg(needed)));
    }
    // Details of a dozen lines (a port that cannot be opened, with the fix)
    // are shown whole once asked for, without scrolling.
    void detailLinesAllShown()
    {
        QWidget owner;
        MessageBoxDialogs dialogs(&owner);
        QStringList lines;
        for (int i = 1; i <= 14; ++i)
            lines << QStringLiteral("line %1 of the details").arg(i);
        int hidden = -1;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            }
            QCoreApplication::processEvents();
            auto* field = box->findChild<QTextEdit*>();
            QVERIFY(field && field->isVisible());
            hidden = field->verticalScrollBar()->maximum();
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.ErrorBox(QStringLiteral("Can't find COM3 port"), lines.join(QLatin1Char('\n')));
        QCOMPARE(hidden, 0);
    }
    // A box whose details hold long lines (the paths of a record) stays on
    // its screen once they are shown.
    void boxStaysOnScreen()
    {
        QWidget owner;
        MessageBoxDialogs dialogs(&owner);
        const QString details = QStringLiteral("The record of this read is in /home/engineer/.local/share/mvq40-setup/"
                                               "history/history.jsonl, its image in /home/engineer/.local/share/"
                                               "mvq40-setup/history/20261225T184631Z-12780-1.DHX.");
        QRect room;
        QRect frame;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Where the box first stood, near the screen's right edge.
            room = box->screen()->availableGeometry();
            box->move(room.right() - box->frameGeometry().width() - 10, room.top() + 50);
            QCoreApplication::processEvents();
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            }
            QCoreApplication::processEvents();
            frame = box->frameGeometry();
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.InfoBox(QStringLiteral("All data is read from Target"), details);
        QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(room.x())
                                                      .arg(room.y())
                                                      .arg(room.width())
                                                      .arg(room.height())));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
