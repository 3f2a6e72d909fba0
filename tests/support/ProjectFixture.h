// Project files for the window's tests, made with the record writer.
#pragma once

#include <QDir>
#include <QFile>

#include <cstring>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "io/ProjectText.h"
#include "support/TestWindow.h"

// What a save tells the user.
inline const QString Written = QStringLiteral("All data is written to disk.\r\n");
inline const QString WriteError = QStringLiteral("Error writing to disk\r\n");
inline const QString DiskFullHead = QStringLiteral("The disk is full.\r\n\r\n");
inline const QString NotSaved = QStringLiteral("The project is not saved.");
inline const QString OldKept = QStringLiteral("The project is not saved; the file still holds it as saved before.");

// A failed save's message: its first words, the file, the reason, what the
// disk holds now.
inline QString FailedSave(const QString& head, const QString& path, const QString& reason, const QString& consequence)
{
    return head + path + QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\r\n") + consequence +
           QStringLiteral("\r\n");
}

// The system's text for an error number.
inline QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The default image with a description and the minimum voltage word
// (code 5 is "-5 %", 10 is "-10 %"; 99 matches no choice).
inline ImageWords ProjectWith(const QString& description, uint16_t voltMin = 0)
{
    ImageWords image = DefaultImage();
    SetDescriptionText(image, description);
    image[4] = voltMin;
    return image;
}

inline QByteArray HexFile(const ImageWords& image)
{
    IntelHex::MemorySink memory;
    IntelHex::WriteImage(image, memory);
    return QByteArray::fromStdString(memory.Text);
}

inline void WriteProject(const TestFolder& folder, const QString& name, const QString& description,
                         uint16_t voltMin = 0)
{
    TestFolder::WriteFile(folder.Dir() + name, HexFile(ProjectWith(description, voltMin)));
}

// The folder's entries, sorted, without "." and "..".
inline QStringList Entries(const TestFolder& folder)
{
    return QDir(folder.Dir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QStringList Descriptions(TMVQ40Setup& w)
{
    QStringList items;
    for (int i = 0; i < WindowProbe::Form(w)->CmbBoxDescription->count(); ++i)
        items << WindowProbe::Form(w)->CmbBoxDescription->itemText(i);
    return items;
}

// What the user sees as the description shown: the selected entry in the
// list, or the typed text.
inline QString ShownDescription(TMVQ40Setup& w)
{
    return WindowProbe::Form(w)->CmbBoxDescription->currentText();
}

#ifdef PROJECT_CHILD
#include <QProcess>

// What a run of project_child, a second copy of the program on the same
// folder, came to: its exit code and its message boxes.
struct ChildRun {
    int Exit = -1;
    QStringList Boxes;
    QStringList Lines; // every other line it printed
};

inline ChildRun RunProjectChild(const QStringList& arguments,
                                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(PROJECT_CHILD), arguments);
    ChildRun run;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return run;
    run.Exit = child.exitCode();
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("box: ")))
            run.Boxes << line.mid(5)
                             .replace(QLatin1String("\\r"), QLatin1String("\r"))
                             .replace(QLatin1String("\\n"), QLatin1String("\n"));
        else if (!line.isEmpty())
            run.Lines << line;
    }
    return run;
}
#endif
