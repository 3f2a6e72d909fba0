#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QTextEdit>

#include "shell/Seams.h"

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& details)
{
    QMessageBox box(icon, owner ? owner->windowTitle() : QString(), text, QMessageBox::Ok, owner);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        // The box is as narrow as its message: give the details room for
        // lines of some 70 characters and a dozen of them.
        if (auto* edit = box.findChild<QTextEdit*>()) {
            edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 72);
            edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 14);
        }
    }
    // Buttons show text only.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    box.exec();
    // Give the keyboard back to the window: without a window manager
    // nothing else does, and its accelerators need it active.
    if (owner && owner->isVisible())
        owner->activateWindow();
}

}  // namespace

void MessageBoxDialogs::ErrorBox(const QString& text, const QString& details)
{
    ShowBox(Owner, QMessageBox::Critical, text, details);
}

void MessageBoxDialogs::InfoBox(const QString& text, const QString& details)
{
    ShowBox(Owner, QMessageBox::Information, text, details);
}

QString ProgramDirectoryOf(const QString& executablePath)
{
    const int cut = executablePath.lastIndexOf(QLatin1Char('/'));
    return executablePath.left(cut + 1);
}

QString IniPathOf(const QString& executablePath)
{
    const int nameStart = executablePath.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = executablePath.lastIndexOf(QLatin1Char('.'));
    if (dot >= nameStart)
        return executablePath.left(dot) + QStringLiteral(".INI");
    return executablePath + QStringLiteral(".INI");
}

Environment EnvironmentForExecutable(const QString& executablePath)
{
    Environment env;
    env.ProgramDirectory = ProgramDirectoryOf(executablePath);
    env.IniPath = IniPathOf(executablePath);
    return env;
}
