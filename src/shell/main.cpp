#include <QApplication>
#include <QIcon>

#include "shell/MVQ40a.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mvq40-setup.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("mvq40-setup"));
    TMVQ40Setup window(EnvironmentForExecutable(QCoreApplication::applicationFilePath()));
    app.exec();
    return 0;
}
