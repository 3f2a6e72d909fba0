#include <QApplication>
#include <QIcon>

#include "shell/MVQ40a.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1x%1/mvq40-setup.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("mvq40-setup"));
    TMVQ40Setup window(EnvironmentForExecutable(QCoreApplication::applicationFilePath()));
    app.exec();
    return 0;
}
