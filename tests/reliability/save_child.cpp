// The child that tst_killedsave kills: saves again and again, to be killed
// at a random moment of one of the saves.
//   save_child project FOLDER  writes the project file FOLDER/0001.DHX
//                              over and over, two images in turn, through
//                              the window's WriteProjectFile
//   save_child ini FOLDER      opens the window on FOLDER, picks the other
//                              port and project, closes it (the INI file is
//                              written at close), over and over
// Prints "ready" (project) or "closing" (ini, before each close) on
// standard output.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "KilledSave.h"
#include "core/profile/ProfileFile.h"
#include "support/WindowProbe.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

class NoDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    void InfoBox(const QString&, const QString&) override {}
};

Environment EnvFor(const QString& folder)
{
    Environment env;
    env.ProgramDirectory = folder + QLatin1Char('/');
    env.IniPath = env.ProgramDirectory + KilledSave::IniName;
    env.Dialogs = std::make_shared<NoDialogs>();
    env.DecimalSeparator = QLatin1Char('.');
    return env;
}

void Say(const char* word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "project") != 0 && std::strcmp(argv[1], "ini") != 0)) {
        std::fprintf(stderr, "usage: save_child project|ini FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const Environment env = EnvFor(folder);

    if (std::strcmp(argv[1], "project") == 0) {
        TMVQ40Setup window(env);
        const QString path = env.ProgramDirectory + KilledSave::ProjectName;
        const ImageWords images[2] = {KilledSave::Image(1), KilledSave::Image(2)};
        // Every save changes the file: the first one writes the image that
        // the file does not hold.
        const unsigned first = WindowProbe::SetupImage(window) == images[0] ? 1 : 0;
        Say("ready");
        for (unsigned i = first;; ++i) {
            WindowProbe::SetupImage(window) = images[i % 2];
            WindowProbe::WriteProjectFile(window, path);
        }
    }
    for (;;) {
        TMVQ40Setup window(env);
        // Every close changes the file: the other port and project.
        const bool second =
            WindowProbe::Ini(window)->GetString("Setup", "CommPort", "") == KilledSave::Choices[0].Port.toStdString();
        const KilledSave::Choice& choice = KilledSave::Choices[second ? 1 : 0];
        WindowProbe::Form(window)->CmbBoxPort->setCurrentIndex(
            WindowProbe::Form(window)->CmbBoxPort->findText(choice.Port));
        WindowProbe::Form(window)->CmbBoxDescription->setCurrentIndex(
            WindowProbe::FindProject(window, choice.Description));
        Say("closing");
        window.close();
    }
}
