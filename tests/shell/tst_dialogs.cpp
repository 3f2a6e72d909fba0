// The program's message boxes: the text as given, one OK button with text
// only, and details offered on request when there are any.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "shell/Seams.h"

class TestDialogs : public QObject {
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
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
