#include <QApplication>

#include "shell/CloseSignals.h"
#include "shell/MVQ40a.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));
    TMVQ40Setup window(EnvironmentForExecutable(QCoreApplication::applicationFilePath()));
    CloseSignals closeSignals;
    QObject::connect(&closeSignals, &CloseSignals::Received, &window, &TMVQ40Setup::CloseBySignal);
    app.exec();
    return 0;
}
