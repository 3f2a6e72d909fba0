// A save killed at any moment leaves the earlier file whole: a child
// process writes a project file over an existing one (WriteProjectFile),
// or the INI file at close, again and again, and is killed with SIGKILL at
// a random moment. After each kill the file is whole, the earlier or the
// new one, never cut short, and the project scan finds the one project and
// nothing else. Seeded: MVQ_KILL_SEED (default 1), MVQ_KILL_RUNS runs of
// each (default 30).
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <thread>

#include "KilledSave.h"
#include "core/profile/ProfileFile.h"
#include "support/ProjectFixture.h"

namespace
{

int EnvNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Starts the child, waits until it says `word`, lets it go on for `delay`
// and kills it.
bool KillChildAfter(const QString& mode, const QString& folder, const QByteArray& word, std::chrono::microseconds delay)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(SAVE_CHILD), {mode, folder});
    if (!child.waitForStarted(10000))
        return false;
    QByteArray said;
    while (!said.contains(word + '\n')) {
        if (!child.waitForReadyRead(30000))
            return false;
        said += child.readAllStandardOutput();
    }
    // The moment of the kill is what the test draws at random.
    std::this_thread::sleep_for(delay);
    child.kill();
    return child.waitForFinished(10000) && child.exitStatus() == QProcess::CrashExit;
}

// Entries of the folder other than the ones named.
QStringList Others(const QString& folder, const QStringList& known)
{
    QStringList others = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : known)
        others.removeAll(name);
    return others;
}

} // namespace

class KilledSaveTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void projectSaveKilled();
    void iniWriteKilled();

  private:
    QRandomGenerator Random;
    int Runs = 30;
};

void KilledSaveTest::initTestCase()
{
    const int seed = EnvNumber("MVQ_KILL_SEED", 1);
    Runs = EnvNumber("MVQ_KILL_RUNS", 30);
    Random.seed(quint32(seed));
    qInfo("seed %d, %d runs of each (MVQ_KILL_SEED, MVQ_KILL_RUNS)", seed, Runs);
}

void KilledSaveTest::projectSaveKilled()
{
    TestFolder folder;
    const QString path = folder.Dir() + KilledSave::ProjectName;
    const QByteArray files[3] = {HexFile(KilledSave::Image(0)), HexFile(KilledSave::Image(1)),
                                 HexFile(KilledSave::Image(2))};
    TestFolder::WriteFile(path, files[0]);
    // How often the file held each of them after a kill: the earlier image,
    // or the one the child was writing.
    int held[3] = {};
    for (int run = 0; run < Runs; ++run) {
        const auto delay = std::chrono::microseconds(Random.bounded(300000));
        QVERIFY2(KillChildAfter(QStringLiteral("project"), folder.Temp.path(), "ready", delay),
                 "the child did not start or was not killed");
        const QByteArray after = TestFolder::ReadFile(path);
        const int which = after == files[0] ? 0 : after == files[1] ? 1 : after == files[2] ? 2 : -1;
        QVERIFY2(
            which >= 0,
            qPrintable(
                QStringLiteral("run %1: project file cut short or damaged (%2 bytes)").arg(run).arg(after.size())));
        ++held[which];

        // The next start finds the one project, and nothing that a killed
        // save left behind passes for another.
        const QStringList projects = QDir(folder.Dir()).entryList({QStringLiteral("*.DHX")}, QDir::Files);
        QCOMPARE(projects, QStringList{KilledSave::ProjectName});
        folder.Dialogs->Boxes.clear();
        auto window = folder.Open();
        QCOMPARE(WindowProbe::ProjectCount(*window), 1);
        QVERIFY2(folder.Dialogs->Boxes.isEmpty(), qPrintable(folder.Dialogs->Texts().join(" | ")));
        QCOMPARE(WindowProbe::ProjectImage(*window), KilledSave::Image(which));
        window->close();
    }
    const QStringList left = Others(folder.Dir(), {KilledSave::ProjectName, QFileInfo(folder.Ini()).fileName()});
    qInfo("project file whole after every kill: the first file %d times, image 1 %d, image 2 %d; %d temporary "
          "files left: %s",
          held[0], held[1], held[2], int(left.size()), qPrintable(left.mid(0, 3).join(' ')));
}

void KilledSaveTest::iniWriteKilled()
{
    TestFolder folder;
    TestFolder::WriteFile(folder.Dir() + "0001.DHX", HexFile(KilledSave::Image(1)));
    TestFolder::WriteFile(folder.Dir() + "0002.DHX", HexFile(KilledSave::Image(2)));
    const QByteArray first = KilledSave::BigIni();
    const QString ini = folder.Dir() + KilledSave::IniName;
    TestFolder::WriteFile(ini, first);
    // What a close writes: the file as it was, with the port and the
    // description chosen.
    QList<QByteArray> whole{first};
    for (const KilledSave::Choice& choice : KilledSave::Choices) {
        ProfileFile profile(first.toStdString());
        profile.Set("Setup", "CommPort", choice.Port.toStdString());
        profile.Set("Setup", "Description", choice.Description.toStdString());
        whole << QByteArray::fromStdString(profile.Content());
    }
    int kept = 0, replaced = 0;
    for (int run = 0; run < Runs; ++run) {
        const QByteArray before = TestFolder::ReadFile(ini);
        // The write follows the word at once and takes about 10 ms here.
        const auto delay = std::chrono::microseconds(Random.bounded(20000));
        QVERIFY2(KillChildAfter(QStringLiteral("ini"), folder.Temp.path(), "closing", delay),
                 "the child did not start or was not killed");
        const QByteArray after = TestFolder::ReadFile(ini);
        QVERIFY2(
            whole.contains(after),
            qPrintable(QStringLiteral("run %1: INI file cut short or damaged (%2 bytes)").arg(run).arg(after.size())));
        ++(after == before ? kept : replaced);
    }
    const QStringList left = Others(folder.Dir(), {KilledSave::IniName, "0001.DHX", "0002.DHX"});
    qInfo("INI file: %d kills kept the earlier file, %d found the new one whole; %d temporary files left: %s", kept,
          replaced, int(left.size()), qPrintable(left.mid(0, 3).join(' ')));
}

QTEST_MAIN(KilledSaveTest)
#include "tst_killedsave.moc"
