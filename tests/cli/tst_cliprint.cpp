// mvq40-cli print as a process: the page the window prints for the same
// project, word for word at the same places; the targets it refuses; a
// write that fails.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "io/ProjectText.h"
#include "support/FileSystems.h"
#include "support/PdfWords.h"

namespace
{

struct Outcome {
    bool Finished = false;
    int Status = -1;
    QString Out, Err;
};

// Runs the program with XDG_RUNTIME_DIR unset, in a fixed zone and
// locale; waits at most a minute.
Outcome Run(const QString& program, const QStringList& args, const std::function<void()>& inChild = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, args);
    Outcome outcome;
    outcome.Finished = process.waitForFinished(60000);
    if (!outcome.Finished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.Status = process.exitCode();
    outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.Err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A project with the calibration switches on (the fourth column of the
// Master block) and the widest start times (the fourth column of the
// relays).
QByteArray ProjectFile(const QString& description)
{
    ImageWords image = DefaultImage();
    SetDescriptionText(image, description);
    image[30] = image[31] = CalibrationMarker;
    image[15] = image[19] = 1000; // "10 Sec."
    IntelHex::MemorySink memory;
    IntelHex::WriteImage(image, memory);
    return QByteArray::fromStdString(memory.Text);
}

// The right edge of the page's frames: A4 less 10 mm, in points.
constexpr double FrameRight = 595.28 - 28.35;

QString Cli()
{
    return QStringLiteral(MVQ40_CLI);
}

} // namespace

class CliPrintTest : public QObject
{
    Q_OBJECT

  private slots:
    void windowsPage_data();
    void windowsPage();
    void oddTargets_data();
    void oddTargets();
    void failedWrite();
};

// The window's printout (its Print button, to a PDF file) and the command
// line's of the same project: the same words at the same places.
void CliPrintTest::windowsPage_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("0007.DHX") << QStringLiteral("0007.DHX");
    QTest::newRow("a name wider than the footer") << QString(196, QLatin1Char('n')) + QStringLiteral(".DHX");
}

void CliPrintTest::windowsPage()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    WriteFile(folder + file, ProjectFile(QStringLiteral("Feeder 7")));
    WriteFile(folder + QStringLiteral("mvq40-setup.INI"), "[Setup]\r\nDescription=Feeder 7\r\nCalibrate=1\r\n");
    const Outcome window = Run(QStringLiteral(FOOTER_CHILD), {dir.path(), file, folder + QStringLiteral("w.pdf")});
    QVERIFY2(window.Finished && window.Status == 0, qPrintable(window.Out + window.Err));
    const Outcome cli =
        Run(Cli(), {QStringLiteral("print"), folder + file, QStringLiteral("-o"), folder + QStringLiteral("c.pdf")});
    QVERIFY2(cli.Finished && cli.Status == 0, qPrintable(cli.Err));
    // Nothing on standard error, XDG_RUNTIME_DIR unset as it is.
    QCOMPARE(cli.Err, QString());

    const QList<PdfWord> w = PdfWords(folder + QStringLiteral("w.pdf"));
    const QList<PdfWord> c = PdfWords(folder + QStringLiteral("c.pdf"));
    QVERIFY(w.size() > 100);
    QCOMPARE(c.size(), w.size());
    // The print time may have gone on by a second between the two.
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QString where = QStringLiteral("%1 / %2 at %3, %4 / %5, %6")
                                  .arg(w[i].Text, c[i].Text)
                                  .arg(w[i].XMin)
                                  .arg(w[i].YMin)
                                  .arg(c[i].XMin)
                                  .arg(c[i].YMin);
        const bool same = w[i].Text == c[i].Text;
        QVERIFY2(same || (time.match(w[i].Text).hasMatch() && time.match(c[i].Text).hasMatch()), qPrintable(where));
        // A time of other digits starts at the same place; its end follows
        // its digits' widths.
        QVERIFY2(qAbs(w[i].XMin - c[i].XMin) < 0.01 && qAbs(w[i].YMin - c[i].YMin) < 0.01 &&
                     (!same || qAbs(w[i].XMax - c[i].XMax) < 0.01),
                 qPrintable(where));
        // Every word inside the frames, the fourth column's values too.
        QVERIFY2(c[i].XMax < FrameRight, qPrintable(where));
    }
    QStringList texts;
    for (const PdfWord& word : c)
        texts << word.Text;
    const QString page = texts.join(QLatin1Char(' '));
    QVERIFY2(page.contains(QLatin1String("Start: 10 Sec.")) && page.contains(QLatin1String("Dynamic enable: X")),
             qPrintable(page));
    // The footer, the page's last line, keeps its print date beside any
    // file name.
    const QList<PdfWord> footer = FooterWords(folder + QStringLiteral("c.pdf"));
    QStringList footerTexts;
    for (const PdfWord& word : footer)
        footerTexts << word.Text;
    const QString footerLine = footerTexts.join(QLatin1Char(' '));
    QVERIFY2(footerLine.contains(QRegularExpression(QStringLiteral("^Print: \\S.* \\d\\d:\\d\\d:\\d\\d File: "))),
             qPrintable(footerLine));
}

// What -o may name that is no regular file: refused with exit status 1 and
// a message naming it, at once (a pipe without a reader never blocks), the
// entry left as it was.
void CliPrintTest::oddTargets_data()
{
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << QStringLiteral("fifo")
                          << QStringLiteral("it is a pipe (FIFO), not a regular file; only a regular file is written");
    QTest::newRow("device node") << QStringLiteral("null")
                                 << QStringLiteral(
                                        "it is a device, not a regular file; only a regular file is written");
    QTest::newRow("link to a FIFO") << QStringLiteral("to-fifo")
                                    << QStringLiteral(
                                           "it is a pipe (FIFO), not a regular file; only a regular file is written");
    QTest::newRow("link to a device node")
        << QStringLiteral("to-null")
        << QStringLiteral("it is a device, not a regular file; only a regular file is written");
    QTest::newRow("socket") << QStringLiteral("socket")
                            << QStringLiteral("it is a socket, not a regular file; only a regular file is written");
    // A device on which every write fails (a disk that is full): refused
    // before anything is written to it.
    QTest::newRow("full device") << QStringLiteral("full")
                                 << QStringLiteral(
                                        "it is a device, not a regular file; only a regular file is written");
    QTest::newRow("folder") << QStringLiteral("sub")
                            << QStringLiteral("it is a folder, not a regular file; only a regular file is written");
    QTest::newRow("missing folder") << QStringLiteral("gone/page.pdf") << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("link to nothing") << QStringLiteral("to-nothing")
                                     << QStringLiteral("it is a link to gone.pdf, which is not there (%1), not a "
                                                       "regular file; only a regular file is written")
                                            .arg(QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void CliPrintTest::oddTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QByteArray base = QFile::encodeName(folder);
    WriteFile(folder + QStringLiteral("0007.DHX"), ProjectFile(QStringLiteral("Feeder 7")));
    QCOMPARE(::mkfifo(base + "fifo", 0600), 0);
    // /dev/null's numbers, in the test's own folder.
    const bool node =
        ::mknod(base + "null", S_IFCHR | 0600, makedev(1, 3)) == 0 && !MakeFullDevice(dir.path()).isEmpty();
    QCOMPARE(::symlink("fifo", base + "to-fifo"), 0);
    QCOMPARE(::symlink("null", base + "to-null"), 0);
    QCOMPARE(::symlink("gone.pdf", base + "to-nothing"), 0);
    QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = base + "socket";
    QVERIFY(size_t(sockPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, sockPath.constData(), size_t(sockPath.size()));
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (!node && (target.contains(QLatin1String("null")) || target == QLatin1String("full")))
        QSKIP("device nodes cannot be made here (mknod needs CAP_MKNOD)");

    const QString path = folder + target;
    struct stat before {
    };
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const Outcome cli =
        Run(Cli(), {QStringLiteral("print"), folder + QStringLiteral("0007.DHX"), QStringLiteral("-o"), path});
    ::close(sock);
    QVERIFY2(cli.Finished, "print did not finish");
    QCOMPARE(cli.Status, 1);
    QCOMPARE(cli.Err,
             QStringLiteral("mvq40-cli: Error printing to %1: %2%3\n")
                 .arg(path, reason,
                      reason.startsWith(QLatin1String("it is")) ? QStringLiteral("; nothing was written") : QString()));
    // Nothing added, nothing replaced.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
    struct stat after {
    };
    if (existed) {
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
    }
}

// A write that fails (here the file-size limit, as a full disk would):
// exit status 1, the output named, the PDF that was there kept whole, no
// temporary file left; then the same print without the limit replaces it.
void CliPrintTest::failedWrite()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    WriteFile(folder + QStringLiteral("0007.DHX"), ProjectFile(QStringLiteral("Feeder 7")));
    const QString pdf = folder + QStringLiteral("page.pdf");
    WriteFile(pdf, "%PDF-1.4 the page printed before\n%%EOF\n");
    const QStringList args{QStringLiteral("print"), folder + QStringLiteral("0007.DHX"), QStringLiteral("-o"), pdf};
    const Outcome limited = Run(Cli(), args, [] {
        // A limit as `ulimit -f` sets it, with the signal that comes with
        // it as the shell leaves it: the program takes it as a failed
        // write (EFBIG), not as the end of the process.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QVERIFY2(limited.Finished, "print did not finish");
    QCOMPARE(limited.Status, 1);
    QCOMPARE(
        limited.Err,
        QStringLiteral("mvq40-cli: Error printing to %1: %2\n").arg(pdf, QString::fromLocal8Bit(std::strerror(EFBIG))));
    QCOMPARE(ReadFile(pdf), QByteArray("%PDF-1.4 the page printed before\n%%EOF\n"));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{QStringLiteral("0007.DHX"), QStringLiteral("page.pdf")}));

    const Outcome free = Run(Cli(), args);
    QCOMPARE(free.Status, 0);
    const QByteArray page = ReadFile(pdf);
    QVERIFY(page.startsWith("%PDF-") && page.size() > 4096 && page.trimmed().endsWith("%%EOF"));
}

QTEST_APPLESS_MAIN(CliPrintTest)
#include "tst_cliprint.moc"
