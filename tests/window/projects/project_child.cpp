// Another copy of the program on the same program folder, for the tests of
// projects that two copies share, and a start-up in a locale of its own:
//   project_child list FOLDER                 prints the descriptions in the
//                                             order of the list, one a line
//   project_child new FOLDER DESCRIPTION      New, the description, Save
//   project_child edit FOLDER OLD NEW VOLTMIN shows OLD, Edit, the
//                                             description NEW and the
//                                             minimum voltage text, Save
//   project_child hold FOLDER NAME DESCRIPTION
//                                             another writer of the folder
//                                             (as an import is): takes the
//                                             folder's lock, prints "held",
//                                             waits until another process
//                                             waits for the lock or the
//                                             folder changes, then writes
//                                             the project NAME holding
//                                             DESCRIPTION and lets go (NAME
//                                             "-": is killed instead)
// Every message box is printed on standard output as "box: " + its text
// (line ends as \r \n); the exit code is 0 when the last box said that all
// data is written (list: when no box came).
#include <QApplication>
#include <QLineEdit>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/model/SetupImage.h"
#include "io/FilePaths.h"
#include "io/FolderLock.h"
#include "io/ProjectText.h"
#include "workbench/ProjectWriter.h"

#include "support/WindowProbe.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

class PrintedDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString& text, const QString&) override { Print(text); }
    void InfoBox(const QString& text, const QString&) override { Print(text); }
    QString Last;
    int Count = 0;

  private:
    void Print(const QString& text)
    {
        Last = text;
        ++Count;
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        std::printf("box: %s\n", shown.toUtf8().constData());
    }
};

void Pick(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Whether a process waits for the lock on the folder with this inode
// (a blocked lock shows in /proc/locks as "-> FLOCK ... MAJ:MIN:INODE").
bool LockWaitedFor(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string mark = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos)
            return true;
    return false;
}

int Hold(const char* folder, const char* name, const char* description)
{
    const QString dir = QString::fromLocal8Bit(folder) + QLatin1Char('/');
    const FolderLock lock(dir);
    struct stat before {
    };
    if (::stat(folder, &before) != 0)
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    // At most half a minute, so that a test that went wrong ends.
    for (int wait = 0; wait < 30000; ++wait) {
        struct stat now {
        };
        if (LockWaitedFor(before.st_ino) || ::stat(folder, &now) != 0 || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
            break;
        ::usleep(1000);
    }
    // "-": the writer is killed holding the folder, as by a power cut.
    if (std::strcmp(name, "-") == 0)
        ::raise(SIGKILL);
    ImageWords image = DefaultImage();
    SetDescriptionText(image, QString::fromUtf8(description));
    const ProjectSaveOutcome saved = SaveProject(dir + QString::fromUtf8(name), image, WriteMode::CreateNew);
    return saved.Status == ProjectSaveStatus::Saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "hold") == 0)
        return Hold(argv[2], argv[3], argv[4]);
    const bool list = argc == 3 && std::strcmp(argv[1], "list") == 0;
    const bool added = argc == 4 && std::strcmp(argv[1], "new") == 0;
    const bool edited = argc == 6 && std::strcmp(argv[1], "edit") == 0;
    if (!list && !added && !edited) {
        std::fprintf(stderr, "usage: project_child list FOLDER | new FOLDER DESCRIPTION | "
                             "edit FOLDER OLD NEW VOLTMIN | hold FOLDER NAME DESCRIPTION\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dialogs = std::make_shared<PrintedDialogs>();
    Environment env;
    env.ProgramDirectory = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    env.IniPath = env.ProgramDirectory + QStringLiteral("MVQ40SETUP.INI");
    env.Dialogs = dialogs;
    TMVQ40Setup w(env);
    if (list) {
        for (int i = 0; i < WindowProbe::Form(w)->CmbBoxDescription->count(); ++i)
            std::printf("%s\n", WindowProbe::Form(w)->CmbBoxDescription->itemText(i).toUtf8().constData());
        return dialogs->Count == 0 ? 0 : 1;
    }
    if (added) {
        if (WindowProbe::ScreenState(w) != ScreenState::NewProject)
            WindowProbe::ButtonProjectNewClick(w);
        WindowProbe::Form(w)->CmbBoxDescription->lineEdit()->setText(QString::fromUtf8(argv[3]));
    } else {
        Pick(WindowProbe::Form(w)->CmbBoxDescription, QString::fromUtf8(argv[3]));
        WindowProbe::ButtonProjectEditClick(w);
        WindowProbe::Form(w)->CmbBoxDescription->lineEdit()->setText(QString::fromUtf8(argv[4]));
        Pick(WindowProbe::Form(w)->CmbBoxVoltMin, QString::fromUtf8(argv[5]));
    }
    WindowProbe::ButtonProjectSaveClick(w);
    return dialogs->Last == QLatin1String("All data is written to disk.\r\n") ? 0 : 1;
}
