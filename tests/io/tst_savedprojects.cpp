// The catalogue of a program folder's projects without a window: its quiet
// scan, and the projects other programs add while it is held.
#include <QTemporaryDir>
#include <QTest>

#include "core/model/SetupImage.h"
#include "io/ProjectText.h"
#include "workbench/ProjectCatalogue.h"
#include "workbench/ProjectWriter.h"

namespace
{

// "NAME=DESCRIPTION" a project file holding it, "NAME" a file that is no
// project.
void WriteFiles(const QString& dir, const QStringList& files)
{
    for (const QString& file : files) {
        const qsizetype equals = file.indexOf(QLatin1Char('='));
        const QString path = dir + file.left(equals);
        if (equals < 0) {
            QVERIFY(WriteFileSafely(path, "not a project"));
            continue;
        }
        ImageWords image = DefaultImage();
        SetDescriptionText(image, file.mid(equals + 1));
        QCOMPARE(SaveProject(path, image).Status, ProjectSaveStatus::Saved);
    }
}

} // namespace

class CatalogueUnitTest : public QObject
{
    Q_OBJECT

  private slots:
    void quietScan();
    void addedFiles_data();
    void addedFiles();
};

void CatalogueUnitTest::quietScan()
{
    QTemporaryDir temp;
    const QString dir = temp.path() + QLatin1Char('/');
    WriteFiles(dir, {"0003.DHX=Pump", "0007.DHX=PUMP", "0009.DHX", "notes.txt=Mill"});
    ProjectCatalogue catalogue;
    const std::optional<FolderProjects> folder = catalogue.ScanQuietly(dir, DefaultImage());
    QVERIFY(folder);
    QCOMPARE(catalogue.Highest, 9);
    // One entry a description; the folder keeps every file of it.
    QCOMPARE(catalogue.Files.size(), 1);
    QCOMPARE(folder->Descriptions.values(QStringLiteral("PUMP")).size(), 2);
    QCOMPARE(folder->Entries.value(QStringLiteral("notes.txt")), QStringLiteral("notes.txt"));
    QCOMPARE(catalogue.Descriptions()->FilePositionOf(u"pump"), 0);
    QCOMPARE(catalogue.NextFile(dir).Name, std::u16string(u"0010.DHX"));
    QVERIFY(!ProjectCatalogue().ScanQuietly(dir + QStringLiteral("missing/"), DefaultImage()));
}

void CatalogueUnitTest::addedFiles_data()
{
    // The folder when the catalogue is made, what other programs write
    // after, the projects the catalogue takes up ("NAME=DESCRIPTION", in
    // the folder's order when one is taken) and its highest number.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QStringList>("takenFiles");
    QTest::addColumn<int>("highest");
    QTest::newRow("a new description") << QStringList{"0001.DHX=Pump"} << QStringList{"0002.DHX=Mill"} << 1
                                       << QStringList{"0002.DHX=Mill"} << 2;
    QTest::newRow("an entry's description in other letter case")
        << QStringList{"0001.DHX=Pump"} << QStringList{"0005.DHX=PUMP"} << 0 << QStringList{} << 5;
    QTest::newRow("two new files, one description")
        << QStringList{} << QStringList{"0002.DHX=Mill", "0003.DHX=mill"} << 1 << QStringList{} << 3;
    QTest::newRow("no project") << QStringList{"0001.DHX=Pump"} << QStringList{"0004.DHX", "0006.DHX=", "x.txt=Mill"}
                                << 0 << QStringList{} << 6;
    QTest::newRow("an entry's file written over")
        << QStringList{"0001.DHX=Pump"} << QStringList{"0001.DHX=Mill"} << 0 << QStringList{} << 1;
}

void CatalogueUnitTest::addedFiles()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, taken);
    QFETCH(QStringList, takenFiles);
    QFETCH(int, highest);
    QTemporaryDir temp;
    const QString dir = temp.path() + QLatin1Char('/');
    WriteFiles(dir, before);
    ProjectCatalogue catalogue;
    QVERIFY(catalogue.ScanQuietly(dir, DefaultImage()));
    QCOMPARE(catalogue.TakeAddedFiles(dir, BuiltInCatalogue()).size(), size_t(0));
    WriteFiles(dir, after);

    const std::vector<AddedProject> added = catalogue.TakeAddedFiles(dir, BuiltInCatalogue());
    QCOMPARE(int(added.size()), taken);
    if (!takenFiles.isEmpty()) {
        QStringList found;
        for (const AddedProject& project : added)
            found << QString::fromUtf8(project.Name) + QLatin1Char('=') + project.Description;
        QCOMPARE(found, takenFiles);
    }
    QCOMPARE(catalogue.Highest, highest);
    // What was taken up is known, and a second look takes nothing again;
    // what was not stays unknown for the look before a save.
    for (const AddedProject& project : added)
        QVERIFY(catalogue.Known.find(project.Name));
    QCOMPARE(catalogue.TakeAddedFiles(dir, BuiltInCatalogue()).size(), size_t(0));
    if (taken == 0 && after.size() == 1 && !after[0].startsWith(QLatin1String("0001")))
        QVERIFY(!catalogue.Known.find(after[0].left(after[0].indexOf(QLatin1Char('='))).toUtf8()));
}

QTEST_GUILESS_MAIN(CatalogueUnitTest)
#include "tst_savedprojects.moc"
