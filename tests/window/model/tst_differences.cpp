// Which settings differ, by name, in the window: the details of the Read's
// and the verify's boxes and the marks on the controls, against a simulated
// programmer unit (inside the process, on its line's own clock; on a real
// pseudo-terminal where the marks are watched while a transfer runs, and
// for a window opened again); and the names against the form the user
// sees.
#include "support/LinkBench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include "DhxFile.h"
#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"

namespace
{

const QString ReadOk = QStringLiteral("All data is read from Target   \r\n");
const QString Different = QStringLiteral("All data is read from target\r\n\r\nBut some data is different from   \r\n"
                                         "another saved Project with\r\nthe same Desciption");
const QString OutOfRange =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   ");
const QString OutOfRangeAndDifferent =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   \r\n\r\n"
                   "And some data is different from\r\nanother saved Project with\r\nthe same Desciption");

// A saved project as the window would keep it: the relay boxes of a limit
// that is on are checked.
ImageWords Project(const char* description = "Plant A")
{
    ImageWords image = DefaultImage();
    SetDescription(image, description);
    image[4] = 5;        // Voltage, Min. limit "-5 %"
    image[12] |= 0x0040; // both relays trigger on it
    image[16] |= 0x0040;
    return image;
}

QPair<QString, QByteArray> File(const QString& name, const ImageWords& image)
{
    return {name, QByteArray::fromStdString(Zqt52::DhxText(image))};
}

// The marked controls by name, with their tooltips.
QMap<QString, QString> Marked(TMVQ40Setup& w)
{
    QMap<QString, QString> marked;
    const QString prefix = QStringLiteral("DifferenceMark");
    for (QWidget* mark : w.findChildren<QWidget*>(QRegularExpression("^" + prefix))) {
        const QString name = mark->objectName().mid(prefix.size());
        QWidget* control = w.findChild<QWidget*>(name);
        if (!control) {
            marked.insert(name, QStringLiteral("(no such control)"));
            continue;
        }
        // The frame stands around the control, over it, on the same page.
        if (mark->parentWidget() != control->parentWidget() || mark->isHidden() != control->isHidden() ||
            !mark->geometry().contains(control->geometry().topLeft()) ||
            !mark->geometry().contains(control->geometry().bottomLeft()))
            marked.insert(name, QStringLiteral("(misplaced)"));
        else
            marked.insert(name, control->toolTip());
    }
    return marked;
}

QList<bool> MarkedTabs(TMVQ40Setup& w)
{
    QList<bool> tabs;
    for (int tab = 0; tab < WindowProbe::Form(w)->TabSetMain->count(); ++tab)
        tabs << WindowProbe::Form(w)->TabSetMain->tabTextColor(tab).isValid();
    return tabs;
}

// Whether any mark is shown at the moment the action label first reads
// `action` while `run` runs.
bool MarkedWhile(TMVQ40Setup& w, const QString& action, const std::function<void()>& run)
{
    bool seen = false;
    bool marked = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!seen && WindowProbe::Form(w)->LabelStatTxtAction->text() == action) {
            seen = true;
            marked = !Marked(w).isEmpty() || MarkedTabs(w).contains(true);
        }
    });
    poll.start();
    run();
    poll.stop();
    if (!seen)
        qWarning("the action never read %s", qPrintable(action));
    return !seen || marked;
}

class Bench : public LinkBench
{
  public:
    explicit Bench(const ImageWords& device, Zqt52::Options options = {},
                   const QList<QPair<QString, QByteArray>>& files = {File("0007.DHX", Project())},
                   UnitLine where = UnitLine::InProcess)
        : LinkBench(std::move(options), files, where)
    {
        SetMemory(device);
    }
    const RecordedBox& OnlyBox() const
    {
        if (Folder.Dialogs->Boxes.size() != 1)
            qFatal("%d boxes: %s", int(Folder.Dialogs->Boxes.size()), qPrintable(Folder.Dialogs->Texts().join(" | ")));
        return Folder.Dialogs->Boxes.first();
    }
};

// The device holds the saved project with one list and one relay box
// changed behind the program's back.
ImageWords ChangedDevice()
{
    ImageWords device = Project();
    device[4] = 7;        // "-7 %"
    device[12] |= 0x4000; // Relay 1, Phase sequence, Normal
    return device;
}

// The details of a Read box without the paragraphs that say which saved
// project the device holds and where the read's record went.
QString Findings(const QString& details)
{
    QStringList kept;
    for (const QString& paragraph : details.split(QStringLiteral("\n\n")))
        if (!paragraph.startsWith(QStringLiteral("The device ")) &&
            !paragraph.startsWith(QStringLiteral("No saved ")) &&
            !paragraph.startsWith(QStringLiteral("The record of this ")) &&
            !paragraph.startsWith(QStringLiteral("No record of this ")))
            kept << paragraph;
    return kept.join(QStringLiteral("\n\n"));
}

const QString ChangedDetails =
    QStringLiteral("Master / Voltage / Min. limit: -5 % (project 0007.DHX) -> -7 % (device)\n"
                   "Relay 1 / Phase sequence / Normal: off (project 0007.DHX) -> on (device)");

QString Stripped(QString caption)
{
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

// The label a control stands under: the leftmost label of the nearest row
// at or above it.
QString GroupLabelOf(const QWidget* control)
{
    const QLabel* group = nullptr;
    for (const QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->x() != 20 || label->geometry().center().y() > control->geometry().center().y() + 4)
            continue;
        if (!group || label->y() > group->y())
            group = label;
    }
    return group ? Stripped(group->text()) : QString();
}

// The caption a list stands behind: the nearest label to its left on its
// row.
QString CaptionLabelOf(const QWidget* control)
{
    const QLabel* caption = nullptr;
    for (const QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->geometry().right() >= control->x() ||
            std::abs(label->geometry().center().y() - control->geometry().center().y()) > 4)
            continue;
        if (!caption || label->x() > caption->x())
            caption = label;
    }
    return caption ? Stripped(caption->text()) : QString();
}

} // namespace

class DifferencesTest : public QObject
{
    Q_OBJECT

  private slots:
    void namesAreTheFormsCaptions();
    void namesFollowTheTabOrder();
    void readNamesChangedSettings();
    void valuesInTheUsersDecimalPoint();
    void marksAreSeenInLightAndDark_data();
    void marksAreSeenInLightAndDark();
    void marksGo_data();
    void marksGo();
    void readOutOfRange_data();
    void readOutOfRange();
    void nextReadReplacesMarks();
    void readWithoutDetails_data();
    void readWithoutDetails();
    void verifyNamesTheSetting_data();
    void verifyNamesTheSetting();
};

void DifferencesTest::namesAreTheFormsCaptions()
{
    TestFolder folder;
    auto w = folder.Open();
    const ImageNames names(WindowProbe::Model(*w).Settings, true);
    for (const NamedSetting& setting : names.Settings()) {
        if (setting.Kind == NamedKind::Word)
            continue;
        const QString name = QString::fromStdU16String(setting.Name());
        QWidget* control = w->findChild<QWidget*>(QString::fromStdString(setting.Control));
        QVERIFY2(control, qPrintable(name));
        QString caption;
        QString group;
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            caption = box->text().trimmed();
            if (box == WindowProbe::Form(*w)->ChkBoxDynEnb)
                caption += " " + WindowProbe::Form(*w)->LabelDynEnb->text();
            // The calibration boxes stand apart, at the right of the page,
            // under no group label.
            if (setting.Kind == NamedKind::RelayBox)
                group = GroupLabelOf(control);
        } else {
            QVERIFY2(qobject_cast<QComboBox*>(control), qPrintable(name));
            caption = CaptionLabelOf(control);
            group = GroupLabelOf(control);
            if (group == caption) // a list whose own label starts the row
                group.clear();
        }
        QCOMPARE(QString::fromStdU16String(setting.Caption), caption);
        QCOMPARE(QString::fromStdU16String(setting.Group), group);
        const int tab = int(setting.Page);
        QVERIFY(WindowProbe::Form(*w)->NotebookMain->widget(tab)->isAncestorOf(control));
        QCOMPARE(QString::fromStdU16String(std::u16string(PageName(setting.Page))),
                 WindowProbe::Form(*w)->TabSetMain->tabText(tab).remove('&').trimmed());
    }
}

void DifferencesTest::namesFollowTheTabOrder()
{
    TestFolder folder;
    auto w = folder.Open();
    const ImageNames names(WindowProbe::Model(*w).Settings, true);
    QStringList named;
    for (const NamedSetting& setting : names.Settings())
        if (!setting.Control.empty())
            named << QString::fromStdString(setting.Control);
    QStringList chain;
    QWidget* first = WindowProbe::Form(*w)->CmbBoxDescription;
    QWidget* widget = first;
    do {
        if (named.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    QCOMPARE(chain, named);
}

void DifferencesTest::readNamesChangedSettings()
{
    Bench bench(ChangedDevice());
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    const RecordedBox& box = bench.OnlyBox();
    QCOMPARE(box.Kind, IDialogs::Kind::Error);
    QCOMPARE(box.Text, Different);
    QCOMPARE(Findings(box.Details), ChangedDetails);
    // What the Read decides is unchanged.
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::NewProject);
    QCOMPARE(WindowProbe::SavedDescription(w), QStringLiteral("Plant A"));
    QVERIFY(WindowProbe::CurrentProjectFile(w).isEmpty());

    const QMap<QString, QString> expected = {{"CmbBoxVoltMin", "In project 0007.DHX: -5 %"},
                                             {"ChkBoxRel1PhSeqNorm", "In project 0007.DHX: off"}};
    QCOMPARE(Marked(w), expected);
    QCOMPARE(MarkedTabs(w), (QList<bool>{true, true, false}));
}

void DifferencesTest::valuesInTheUsersDecimalPoint()
{
    // The lists show "-0,2 Hz": so do the details and the tooltip.
    ImageWords project = Project();
    project[8] = 2; // Frequency, Min. limit
    project[12] |= 0x0400;
    project[16] |= 0x0400;
    ImageWords device = project;
    device[8] = 3;
    Bench bench(device, {}, {File("0007.DHX", project)}, UnitLine::Pty);
    Environment env = bench.Folder.Env();
    env.DecimalSeparator = QLatin1Char(',');
    bench.Window.reset();
    bench.Window = bench.Folder.Open(env);
    bench.Folder.Dialogs->Boxes.clear();
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(WindowProbe::Form(w)->CmbBoxFreqMin->currentText(), QStringLiteral("-0,3 Hz"));
    QCOMPARE(Findings(bench.OnlyBox().Details),
             QStringLiteral("Master / Frequency / Min. limit: -0,2 Hz (project 0007.DHX) -> -0,3 Hz (device)"));
    QCOMPARE(Marked(w).value("CmbBoxFreqMin"), QStringLiteral("In project 0007.DHX: -0,2 Hz"));
}

void DifferencesTest::marksAreSeenInLightAndDark_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void DifferencesTest::marksAreSeenInLightAndDark()
{
    QFETCH(bool, dark);
    Bench bench(ChangedDevice());
    TMVQ40Setup& w = bench.W();
    if (dark) {
        QPalette palette = w.palette();
        palette.setColor(QPalette::Window, QColor(45, 45, 48));
        palette.setColor(QPalette::Button, QColor(60, 60, 64));
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
        w.setPalette(palette);
    }
    WindowProbe::ButtonReadClick(w);
    QWidget* list = WindowProbe::Form(w)->CmbBoxVoltMin;
    const QImage image = list->parentWidget()->grab().toImage();
    // The frame's left edge half-way down the list, and the page beside it.
    const int y = list->geometry().center().y();
    const QColor frame = image.pixelColor(QPoint(list->x() - 2, y) * image.devicePixelRatio());
    const QColor background = image.pixelColor(QPoint(list->x() - 7, y) * image.devicePixelRatio());
    const QColor tabText = WindowProbe::Form(w)->TabSetMain->tabTextColor(0);
    QCOMPARE(frame, tabText);
    // Far from the page's own colour, and orange: red well above blue.
    const int distance = std::abs(frame.red() - background.red()) + std::abs(frame.green() - background.green()) +
                         std::abs(frame.blue() - background.blue());
    QVERIFY2(distance > 200, qPrintable(QString("frame %1 on %2").arg(frame.name(), background.name())));
    QVERIFY2(frame.red() - frame.blue() > 100, qPrintable(frame.name()));
    // Nothing drawn where no control is marked.
    const QPoint unmarked(WindowProbe::Form(w)->CmbBoxVoltMax->x() - 2,
                          WindowProbe::Form(w)->CmbBoxVoltMax->geometry().center().y());
    QVERIFY(image.pixelColor(unmarked * image.devicePixelRatio()) != frame);
}

void DifferencesTest::marksGo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved") << "save";
    QTest::newRow("another project loaded") << "cancel";
    QTest::newRow("a Write starts") << "write";
}

void DifferencesTest::marksGo()
{
    QFETCH(QString, how);
    // The marks while a Write runs are watched in real time, on the unit on
    // a pseudo-terminal.
    const bool writes = how != "save" && how != "cancel";
    Bench bench(ChangedDevice(), {}, {File("0007.DHX", Project()), File("0008.DHX", Project("Plant B"))},
                writes ? UnitLine::Pty : UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(Marked(w).size(), 2);
    bench.Folder.Dialogs->Boxes.clear();
    if (how == "save") {
        // Saving under its own description is refused: the marks stay.
        WindowProbe::ButtonProjectSaveClick(w);
        QCOMPARE(bench.Folder.Dialogs->Texts(),
                 QStringList{"Description \"Plant A\" is used by another project   \r\n"});
        QCOMPARE(Marked(w).size(), 2);
        WindowProbe::Form(w)->CmbBoxDescription->setEditText("Plant A, as found");
        WindowProbe::ButtonProjectSaveClick(w);
        QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
        QVERIFY(QFileInfo::exists(bench.Folder.Dir() + "0009.DHX"));
    } else if (how == "cancel") {
        WindowProbe::ButtonProjectCancelClick(w);
        QCOMPARE(WindowProbe::CurrentProjectFile(w), QStringLiteral("0007.DHX"));
    } else {
        QVERIFY(!MarkedWhile(w, "Writing", [&] { WindowProbe::ButtonWriteClick(w); }));
    }
    QVERIFY(Marked(w).isEmpty());
    QCOMPARE(MarkedTabs(w), (QList<bool>{false, false, false}));
    QVERIFY(WindowProbe::Form(w)->CmbBoxVoltMin->toolTip().isEmpty());
    QVERIFY(WindowProbe::Form(w)->ChkBoxRel1PhSeqNorm->toolTip().isEmpty());
}

void DifferencesTest::readOutOfRange_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("no saved project") << "Substation 7" << OutOfRange << "Relay 1 / Timer / Hold: out of range (0x05DC)"
                                      << "In device: out of range (0x05DC)";
    QTest::newRow("and different") << "Plant A" << OutOfRangeAndDifferent
                                   << "Relay 1 / Timer / Hold: 5 Sec. (project 0007.DHX) -> out of range (0x05DC) "
                                      "(device)"
                                   << "In project 0007.DHX: 5 Sec.\nIn device: out of range (0x05DC)";
}

void DifferencesTest::readOutOfRange()
{
    QFETCH(QString, description);
    ImageWords device = Project(description.toLatin1().constData());
    device[14] = 1500; // no Hold choice
    Bench bench(device);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    const RecordedBox& box = bench.OnlyBox();
    QTEST(box.Text, "message");
    QTEST(Findings(box.Details), "details");
    QCOMPARE(WindowProbe::Form(w)->CmbBoxRel1TimeHold->currentIndex(), -1);
    QCOMPARE(Marked(w).keys(), QStringList{"CmbBoxRel1TimeHold"});
    QTEST(Marked(w).value("CmbBoxRel1TimeHold"), "toolTip");
}

void DifferencesTest::nextReadReplacesMarks()
{
    // No project saved: Read stays possible while the window shows a new
    // project, and the next Read starts without the marks of the last.
    ImageWords device = Project("Substation 7");
    device[6] = 6;  // no Asymmetry choice
    device[19] = 0; // no Start choice
    // The marks while the next Read runs are watched in real time, on the
    // unit on a pseudo-terminal.
    Bench bench(device, {}, {}, UnitLine::Pty);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(Findings(bench.OnlyBox().Details), QStringLiteral("Master / Voltage / Asymmetry: out of range (0x0006)\n"
                                                               "Relay 2 / Timer / Start: out of range (0x0000)"));
    QCOMPARE(Marked(w).keys(), (QStringList{"CmbBoxRel2TimeStart", "CmbBoxVoltAsym"}));
    QCOMPARE(MarkedTabs(w), (QList<bool>{true, false, true}));
    QVERIFY(WindowProbe::Form(w)->ButtonRead->isEnabled());

    device[6] = 5;
    bench.SetMemory(device);
    bench.Folder.Dialogs->Boxes.clear();
    QVERIFY(!MarkedWhile(w, "Reading", [&] { WindowProbe::ButtonReadClick(w); }));
    QCOMPARE(Findings(bench.OnlyBox().Details), QStringLiteral("Relay 2 / Timer / Start: out of range (0x0000)"));
    QCOMPARE(Marked(w).keys(), QStringList{"CmbBoxRel2TimeStart"});
    QCOMPARE(w.findChildren<QWidget*>(QRegularExpression("^DifferenceMark")).size(), 1);
    QCOMPARE(MarkedTabs(w), (QList<bool>{false, false, true}));
}

void DifferencesTest::readWithoutDetails_data()
{
    QTest::addColumn<QString>("description");
    QTest::newRow("the saved project unchanged") << "Plant A";
    QTest::newRow("a description not saved") << "Substation 7";
}

void DifferencesTest::readWithoutDetails()
{
    QFETCH(QString, description);
    Bench bench(Project(description.toLatin1().constData()));
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    const RecordedBox& box = bench.OnlyBox();
    QCOMPARE(box.Kind, IDialogs::Kind::Information);
    QCOMPARE(box.Text, ReadOk);
    QVERIFY(Findings(box.Details).isEmpty());
    QVERIFY(Marked(w).isEmpty());
    QCOMPARE(MarkedTabs(w), (QList<bool>{false, false, false}));
}

void DifferencesTest::verifyNamesTheSetting_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("stored"); // -1: the written word with its lowest bit inverted
    QTest::addColumn<QString>("details");

    QTest::newRow("a list") << 9 << -1
                            << "Master / Frequency / Max. limit: OFF (written) -> out of range (0x0001) "
                               "(read back)";
    QTest::newRow("a relay function") << 12 << -1
                                      << "Relay 1 / Control 1 Function: None (written) -> Enable (read back)";
    QTest::newRow("a relay box") << 16 << 0x0400 << "Relay 2 / Frequency / Min. limit: off (written) -> on (read back)";
    QTest::newRow("a timer") << 18 << 200 << "Relay 2 / Timer / Hold: 5 Sec. (written) -> 2 Sec. (read back)";
    QTest::newRow("a word no setting covers") << 0x25 << -1 << "word 0x25: 0xFFFF (written) -> 0xFFFE (read back)";
}

void DifferencesTest::verifyNamesTheSetting()
{
    QFETCH(int, word);
    QFETCH(int, stored);
    Zqt52::Options options;
    options.ChangedWords[word] = stored < 0 ? std::nullopt : std::optional<uint16_t>(uint16_t(stored));
    Bench bench(DefaultImage(), options, {});
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonWriteClick(w);
    const RecordedBox& box = bench.OnlyBox();
    QCOMPARE(box.Kind, IDialogs::Kind::Error);
    QCOMPARE(box.Text, QStringLiteral("Found 1 errors verifying data in target   \r\n"));
    QTEST(box.Details, "details");
    QCOMPARE(WindowProbe::VerifyErrors(w)[size_t(word)], uint8_t(1));
    // The setting's control keeps a mark with the value read back, until
    // the next Read begins; a word no setting covers has no control.
    QFETCH(QString, details);
    const QString readBack = details.section(QStringLiteral(" -> "), 1).chopped(QStringLiteral(" (read back)").size());
    const QMap<QString, QString> marked = Marked(w);
    QCOMPARE(marked.size(), word == 0x25 ? 0 : 1);
    for (const QString& tip : marked)
        QCOMPARE(tip, QStringLiteral("Read back from the device: ") + readBack);
    QCOMPARE(MarkedTabs(w).contains(true), word != 0x25);
    WindowProbe::ButtonReadClick(w);
    QVERIFY(!Marked(w).values().join(u' ').contains(QStringLiteral("Read back")));
}

QTEST_MAIN(DifferencesTest)
#include "tst_differences.moc"
