// The program's message boxes: the text as given, one OK button with text
// only, and details offered on request when there are any.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextEdit>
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
    // A short message makes a narrow box; its details still get lines of
    // about 70 characters once shown.
    void detailsAreReadable()
    {
        QWidget owner;
        MessageBoxDialogs dialogs(&owner);
        int width = 0;
        int characters = 0;
        int lines = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            }
            auto* edit = box->findChild<QTextEdit*>();
            QVERIFY(edit && edit->isVisible());
            width = edit->viewport()->width();
            characters = edit->fontMetrics().averageCharWidth();
            lines = edit->viewport()->height() / edit->fontMetrics().lineSpacing();
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.ErrorBox(QStringLiteral("Can't find COM2 port"), QStringLiteral("COM2 stands for /dev/ttyS1."));
        QVERIFY2(width >= 66 * characters, qPrintable(QString::number(width / characters)));
        QVERIFY2(lines >= 12, qPrintable(QString::number(lines)));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
