#include <QApplication>

#include "shell/MVQ40a.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));
    TMVQ40Setup window(EnvironmentForExecutable(QCoreApplication::applicationFilePath()));
    app.exec();
    return 0;
}
