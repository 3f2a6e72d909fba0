// Prints one page through the window's Print button in the locale this
// process was started with (LC_ALL), for the footer tests:
//   footer_child FOLDER PROJECTFILE PDF
// FOLDER holds PROJECTFILE, the project shown. Writes the file line of the
// footer to standard output, and any message box as "BOX: " and its text.
// Exit code 0 when the page was printed without a box.
#include <QApplication>
#include <QPrinter>

#include <cstdio>

#include "support/TestWindow.h"
#include "support/WindowProbe.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: footer_child FOLDER PROJECTFILE PDF\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QString project = QString::fromLocal8Bit(argv[2]);
    const QString pdf = QString::fromLocal8Bit(argv[3]);
    auto dialogs = std::make_shared<RecordingDialogs>();
    Environment env;
    env.ProgramDirectory = folder;
    env.IniPath = folder + QStringLiteral("mvq40-setup.INI");
    env.Dialogs = dialogs;
    env.RunPrintDialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    TMVQ40Setup w(env);
    WindowProbe::CurrentProjectFile(w) = project;
    WindowProbe::ScreenState(w) = ScreenState::ViewProject;
    WindowProbe::UpdateControlStates(w);
    WindowProbe::Form(w)->ButtonProjectPrint->click();

    std::printf("%s\n", qPrintable(FileLineOf(folder, project, WindowProbe::Print(w).Formats)));
    for (const QString& text : dialogs->Texts())
        std::printf("BOX: %s\n", qPrintable(text));
    return dialogs->Boxes.isEmpty() ? 0 : 1;
}
