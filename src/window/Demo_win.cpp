// The demo's simulated unit runs on a pseudo-terminal, which Windows does
// not have: the Windows build has no demo, and says so.
#include "window/Demo.h"

struct Demo::Unit {
};

QString DemoUnitPath(const QString&)
{
    return {};
}

QString DemoDevicePath(const QString&)
{
    return {};
}

Demo::Demo(QStringList options) : Options(std::move(options)) {}

Demo::~Demo() = default;

QString Demo::Summary() const
{
    return {};
}

DemoStartOutcome Demo::Start(const QString&, const QString&)
{
    return {DemoStartStatus::NotInstalled, QStringLiteral("This build of the program has no demo."),
            QStringLiteral("The demo's simulated programmer unit runs on Linux only.")};
}
