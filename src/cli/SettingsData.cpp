// Settings as data: set changes settings of a project file by name, export
// writes project files as a table, import makes project files of a table's
// rows. Every change goes through the pages' rules (core/model/SettingEdits)
// as the window's handlers apply them.
#include "cli/Cli.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUtf8StringView>

#include <optional>

#include "cli/CliSignals.h"
#include "cli/OutputTargets.h"
#include "cli/ProjectIo.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingEdits.h"
#include "core/model/SettingNames.h"
#include "core/model/SettingTable.h"
#include "core/model/SetupImage.h"
#include "core/project/ProjectNames.h"
#include "core/text/Cp1252.h"
#include "io/FilePaths.h"
#include "io/FolderLock.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "workbench/ProjectCatalogue.h"

namespace
{

// The most a table may hold to be read: export writes about 250 bytes a
// project, so a million projects' rows.
constexpr int64_t TableSizeLimit = int64_t(256) << 20;
// The byte order mark that tells a spreadsheet the table is UTF-8.
constexpr char Utf8Mark[] = "\xEF\xBB\xBF";

const QString FileColumn = QStringLiteral("File");
const QString DescriptionColumn = QStringLiteral("Description");

std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

// Why an edit was refused, on one line of its own (the value it quotes
// may come from a table's cell: its control bytes, new lines included,
// are shown as \xNN), then the valid values one a line.
QString Described(const NamedEdit& edit)
{
    QString message = TerminalLine(Text(edit.Error));
    if (!edit.Valid.empty()) {
        message += QStringLiteral("; valid are:");
        for (const std::u16string& valid : edit.Valid)
            message += QStringLiteral("\n  ") + Text(valid);
    }
    return message;
}

// The description as the window's Save keeps it: its text made ready
// (blanks at the ends dropped, runs of blanks one blank) and packed again.
void CleanDescriptionOf(SettingEdits& edits)
{
    const std::u16string text = ProjectNames::CleanDescription(Cp1252::DecodeString(DescriptionOf(edits.Image())));
    edits.SetDescription(Cp1252::EncodeString(text));
}

QString Plain(const QString& line)
{
    // The window's texts end with blanks and "\r\n" for its boxes.
    QString text = line;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool SameFileName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names that differ only in letter case are one name: the key of both.
QString FileNameKey(const QString& name)
{
    return name.toCaseFolded();
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("./") : path.left(slash + 1);
}

// The projects of a folder (its path ends with "/") as the catalogue's quiet
// scan finds them, and the highest project number in it.
std::optional<FolderProjects> ScanFolder(const QString& folder, const ImageWords& defaults, int32_t* highest = nullptr)
{
    ProjectCatalogue catalogue;
    std::optional<FolderProjects> projects = catalogue.ScanQuietly(folder, defaults);
    if (highest)
        *highest = catalogue.Highest;
    return projects;
}

QString DescriptionKeyOf(const QString& description)
{
    return Text(ProjectNames::DescriptionKey(U16(description)));
}

// "Description "X" is used by another project", as the window's Save says
// it; the description's control bytes, new lines included, as \xNN.
QString DescriptionTakenText(const QString& description)
{
    return Plain(QStringLiteral("Description \"") + TerminalLine(description) +
                 QStringLiteral("\" is used by another project   \r\n"));
}

// A value as the lists' texts compare for import: without blanks, a
// decimal comma as a decimal point, letters folded.
std::u16string ValueKey(std::u16string_view value)
{
    std::u16string key;
    for (char16_t c : value) {
        if (c == u' ' || c == u'\t' || c == 0xA0)
            continue;
        key += c == u',' ? u'.' : c;
    }
    return NameKey(key);
}

// One cell of export's table: a formula kept as text, quoted where it
// must be.
std::string CsvCell(const QString& text)
{
    std::string line = SettingTable::CsvLine({SettingTable::Neutralized(text.toStdString())});
    line.resize(line.size() - 2);
    return line;
}

// The lines of export's table for the settings of `columns`: each list's
// cell for each of its choices and a box's for off and on made once, so
// that a row is put together of cells already made.
class RowWriter
{
  public:
    RowWriter(const ImageNames& names, std::vector<const NamedSetting*> columns)
        : Names(names), Columns(std::move(columns))
    {
        for (const NamedSetting* setting : Columns) {
            std::vector<std::string> cells;
            if (setting->Kind == NamedKind::List)
                for (const Choice& choice : BuiltInCatalogue()[size_t(setting->List)].Choices)
                    cells.push_back(CsvCell(Text(choice.Text)));
            else if (setting->Kind != NamedKind::Word)
                cells = {CsvCell(QStringLiteral("off")), CsvCell(QStringLiteral("on"))};
            Cells.push_back(std::move(cells));
        }
    }
    std::string Header() const
    {
        std::string line = CsvCell(FileColumn) + ',' + CsvCell(DescriptionColumn);
        for (const NamedSetting* setting : Columns)
            line += ',' + CsvCell(Text(setting->Name()));
        return line + "\r\n";
    }
    // The image's row; its settings have values the lists know (the image
    // passed the save check).
    std::string Line(const QString& file, const QString& description, const ImageWords& image) const
    {
        std::string line = CsvCell(file) + ',' + CsvCell(description);
        for (size_t c = 0; c < Columns.size(); ++c) {
            const NamedSetting& setting = *Columns[c];
            line += ',';
            switch (setting.Kind) {
            case NamedKind::List:
                line += Cells[c][size_t(ChoiceOfImage(BuiltInCatalogue()[size_t(setting.List)], image))];
                break;
            case NamedKind::RelayBox:
                line += Cells[c][(image[size_t(setting.Word)] & setting.Mask) != 0];
                break;
            case NamedKind::Calibrate:
            case NamedKind::DynEnb:
                line += Cells[c][image[size_t(setting.Word)] == CalibrationMarker];
                break;
            case NamedKind::Description:
            case NamedKind::Word:
                line += CsvCell(Text(Names.ValueText(setting, image)));
                break;
            }
        }
        return line + "\r\n";
    }

  private:
    const ImageNames& Names;
    std::vector<const NamedSetting*> Columns;
    std::vector<std::vector<std::string>> Cells; // [column][choice, or off / on]
};

} // namespace

const ImageNames& Cli::AllNames() const
{
    if (!NamesWithCalibration)
        NamesWithCalibration = std::make_unique<ImageNames>(Settings, true);
    return *NamesWithCalibration;
}

QString Cli::SaveRefusal(const ImageWords& image) const
{
    const std::u16string description = Cp1252::DecodeString(DescriptionOf(image));
    const std::vector<SettingValue> invalid = AllNames().InvalidSettings(image);
    switch (ProjectNames::CheckSave(description, -1, -1, !invalid.empty())) {
    case ProjectNames::SaveCheck::NoDescription:
        return Plain(QStringLiteral("No project Description entered   \r\n"));
    case ProjectNames::SaveCheck::SettingsInvalid:
        return QStringLiteral("Error in settings:\n") + ValueLines(invalid).join(u'\n');
    case ProjectNames::SaveCheck::DescriptionTaken:
    case ProjectNames::SaveCheck::Ready:
        break;
    }
    return {};
}

QString Cli::EditRefusal(const NamedEdit& edit)
{
    if (Options.Json && !edit.Valid.empty()) {
        QJsonArray valid;
        for (const std::u16string& text : edit.Valid)
            valid.append(Text(text));
        Document.insert(QStringLiteral("valid"), valid);
    }
    return Described(edit);
}

bool Cli::EditSettings(ImageWords& image, const QStringList& assignments, const QString& where, bool calibration)
{
    const ImageNames names(Settings, calibration || CalibrationShownFor(image));
    SettingEdits edits(Settings, Ini.GetBool("Setup", "Calibrate", false), image);
    // Edit puts the description shown back into the field.
    edits.SetDescription(DescriptionOf(image));
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals < 0) {
            Fail(CliBadInput,
                 QStringLiteral("%1: \"%2\" is not NAME=VALUE (a setting's name as show prints it, =, its value)")
                     .arg(where, TerminalLine(assignment)));
            return false;
        }
        const NamedEdit edit = EditByName(names, edits, U16(assignment.left(equals)), U16(assignment.mid(equals + 1)));
        if (!edit.Done) {
            Fail(CliBadInput, where + QStringLiteral(": ") + EditRefusal(edit));
            return false;
        }
    }
    // Save makes the description ready before it checks it.
    CleanDescriptionOf(edits);
    image = edits.Image();
    return true;
}

QString Cli::SaveTargetRefusal(const QString& target, const ImageWords& image)
{
    // Every project of the target's folder but the target itself (by its
    // name in any letter case) keeps its description.
    const QString folder = FolderPart(target);
    const std::optional<FolderProjects> projects = ScanFolder(folder, Defaults);
    if (!projects)
        return {};
    const QString description = Text(Cp1252::DecodeString(DescriptionOf(image)));
    const QString own = FileNameKey(FileNamePart(target));
    // A name in another letter case is the same project's name.
    const QString existing = projects->Entries.value(own);
    if (!existing.isEmpty() && existing != FileNamePart(target))
        return QStringLiteral("%1 is there already, and a name that differs only in letter case is the same name")
            .arg(DisplayPath(folder + existing));
    for (const QString& entry : projects->Descriptions.values(DescriptionKeyOf(description)))
        if (FileNameKey(entry) != own)
            return QStringLiteral("%1 (%2)").arg(DescriptionTakenText(description), DisplayPath(folder + entry));
    return {};
}

int Cli::Set()
{
    const QString& path = Options.Operands[0];
    const QString target = Options.Output.isEmpty() ? path : Options.Output;
    ImageWords image{};
    if (!LoadFile(path, image))
        return CliBadInput;
    const ImageWords before = image;
    if (!EditSettings(image, Options.Operands.mid(1), DisplayPath(path)))
        return CliBadInput;
    const QString refusal = SaveRefusal(image);
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not saved: %2").arg(DisplayPath(target), refusal));
    ProjectSaveOutcome saved;
    {
        // No two projects of a folder have one description, as the window's
        // Save keeps them; the check and the save are one step.
        const FolderLock lock(FolderPart(target));
        const QString taken = SaveTargetRefusal(target, image);
        if (!taken.isEmpty())
            return Fail(CliBadInput, QStringLiteral("%1 is not saved: %2").arg(DisplayPath(target), taken));
        // A signal waits until the file is in place (or not).
        const SignalHold hold;
        saved = SaveProjectFile(target, image);
    }
    if (HeldSignal() != 0)
        EndByHeldSignal();
    if (saved.Status != ProjectSaveStatus::Saved)
        return Fail(CliBadInput, saved.Reason);
    const ImageNames names(Settings, CalibrationShownFor(before) || CalibrationShownFor(image));
    const std::vector<SettingDifference> changes = names.Differences(before, image);
    const QString from = DisplayPath(path);
    const QString to = target == path ? QStringLiteral("now") : DisplayPath(target);
    if (Options.Json) {
        Document.insert(QStringLiteral("file"), from);
        Document.insert(QStringLiteral("output"), DisplayPath(target));
        Document.insert(QStringLiteral("differences"), DifferencesJson(changes, from, to));
    }
    for (const QString& line : DifferenceLines(changes, from, to))
        Line(line);
    OutcomeLine(QStringLiteral("%1 is saved, %2 setting(s) changed").arg(DisplayPath(target)).arg(changes.size()));
    return CliOk;
}

QString Cli::CarryRefusal(const ImageWords& image) const
{
    // import gives a row back as the pages and Save make it: an image they
    // would change is not one a table can carry.
    const QString refusal = SaveRefusal(image);
    if (!refusal.isEmpty())
        return refusal;
    const std::string description = DescriptionOf(image);
    const std::u16string text = Cp1252::DecodeString(description);
    if (ProjectNames::CleanDescription(text) != text)
        return QStringLiteral("its description \"%1\" has blanks at an end or two in a row, which Save (and so "
                              "import) makes one")
            .arg(TerminalLine(Text(text)));
    ImageWords packed = image;
    ::SetDescription(packed, description);
    if (packed != image)
        return QStringLiteral("its description field holds bytes after the description, which a table does not "
                              "carry");
    const SettingEdits pages(Settings, Ini.GetBool("Setup", "Calibrate", false), image);
    if (pages.Image() != image) {
        return QStringLiteral("the pages' rules would change it: ") +
               DifferenceLines(AllNames().Differences(image, pages.Image()), QStringLiteral("file"),
                               QStringLiteral("pages"))
                   .join(QStringLiteral("; "));
    }
    for (const NamedSetting& setting : AllNames().Settings()) {
        if (setting.Kind != NamedKind::List)
            continue;
        const Setting& list = Settings[size_t(setting.List)];
        const int choice = ChoiceOfImage(list, image);
        if (FindChoiceText(list, list.Choices[size_t(choice)].Text) != choice)
            return QStringLiteral("%1 holds a code whose text another code of the list has first")
                .arg(Text(setting.Name()));
    }
    return {};
}

int Cli::Export()
{
    if (!Options.Output.isEmpty()) {
        // Told before anything is read or written: a project, an input,
        // a pipe, a device or a folder under the name is left as it is.
        QString refusal = ProjectOutputRefusal(Options.Output, Options.Operands);
        if (refusal.isEmpty())
            refusal = WriteRefusal(Options.Output);
        if (!refusal.isEmpty())
            return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    }
    // The first pass: every file read and checked, and the columns it
    // needs noted; no image is kept, so memory does not grow with the files.
    bool calibration = false;
    std::array<bool, ImageSize> wordWanted{};
    QStringList refused;
    for (const QString& path : Options.Operands) {
        ImageWords image{};
        if (!LoadFile(path, image))
            return CliBadInput;
        calibration = calibration || CalibrationShownFor(image);
        for (int word = 0; word < ImageSize; ++word)
            wordWanted[size_t(word)] = wordWanted[size_t(word)] || image[size_t(word)] != Defaults[size_t(word)];
        const QString why = CarryRefusal(image);
        if (!why.isEmpty())
            refused << QStringLiteral("%1: %2").arg(DisplayPath(path), why);
    }
    if (!refused.isEmpty()) {
        if (Options.Json)
            Document.insert(QStringLiteral("refused"), QJsonArray::fromStringList(refused));
        // The first ones name the fault; a folder of them need not fill the
        // terminal.
        constexpr qsizetype Named = 20;
        const qsizetype count = refused.size();
        if (count > Named)
            refused = refused.mid(0, Named) << QStringLiteral("... and %1 file(s) more").arg(count - Named);
        return Fail(CliBadInput, QStringLiteral("%1 of %2 file(s) cannot be carried by a table, which import would "
                                                "give back otherwise; nothing is written:\n")
                                         .arg(count)
                                         .arg(Options.Operands.size()) +
                                     refused.join(u'\n'));
    }
    // The columns: the file, the description, every setting, and the words
    // no setting covers where a file holds other than the default word, so
    // that import gives the files back as they are. Values with a decimal
    // point, whatever the user's locale.
    const ImageNames names(BuiltInCatalogue(), calibration);
    std::vector<const NamedSetting*> columns;
    for (const NamedSetting& setting : names.Settings()) {
        if (setting.Kind == NamedKind::Description)
            continue;
        if (setting.Kind != NamedKind::Word || wordWanted[size_t(setting.Word)])
            columns.push_back(&setting);
    }

    // The second pass: the files read again, and each row (or JSON
    // element) written as it is made, so that memory does not grow with
    // the files. On standard output the rows go out at once; with -o they
    // go into a temporary file beside the table, which takes the table's
    // place once it is whole. A close signal meanwhile removes that file
    // and leaves the table as it was. A cell a spreadsheet would run as a
    // formula is kept as text.
    const RowWriter rows(names, columns);
    const auto writeFailure = [&](const FileWriteOutcome& written) {
        return Fail(CliBadInput, QStringLiteral("%1 %2: %3; %4")
                                     .arg(IsDiskFull(written) ? QStringLiteral("The disk is full, writing")
                                                              : QStringLiteral("Error writing"),
                                          DisplayPath(Options.Output), written.Reason,
                                          written.OldKept ? QStringLiteral("the file is as it was before")
                                                          : QStringLiteral("the file may be damaged")));
    };
    const auto writeRows = [&](FileWriter* table) -> int {
        JsonStream tableJson;
        JsonStream& json = table ? tableJson : DocumentStream;
        const auto put = [&](const QByteArray& bytes) {
            if (table)
                return table->Write(bytes);
            WriteOut(bytes);
            return true;
        };
        const bool asJson = !Options.Csv && (table || Options.Json);
        if (Options.Csv && !put(QByteArray(Utf8Mark) + QByteArray::fromStdString(rows.Header())))
            return CliBadInput;
        if (asJson && !put(json.Open(table ? QJsonObject() : Document, QStringLiteral("projects"))))
            return CliBadInput;
        for (const QString& path : Options.Operands) {
            if (HeldSignal() != 0)
                return CliBadInput;
            ImageWords image{};
            if (!LoadFile(path, image))
                return CliBadInput;
            bool covered = !CalibrationShownFor(image) || calibration;
            for (int word = 0; word < ImageSize; ++word)
                covered = covered && (wordWanted[size_t(word)] || image[size_t(word)] == Defaults[size_t(word)]);
            if (!covered || !CarryRefusal(image).isEmpty())
                return Fail(CliBadInput, QStringLiteral("%1 changed while it was exported; the table is not complete")
                                             .arg(DisplayPath(path)));
            const QString file = FileNamePart(path);
            const QString description = Text(Cp1252::DecodeString(DescriptionOf(image)));
            bool sent = true;
            if (Options.Csv) {
                sent = put(QByteArray::fromStdString(rows.Line(file, description, image)));
            } else if (asJson) {
                QJsonObject settings;
                for (const NamedSetting* setting : columns)
                    settings.insert(Text(setting->Name()), Text(names.ValueText(*setting, image)));
                sent = put(json.Element(QJsonObject{{QStringLiteral("file"), file},
                                                    {QStringLiteral("description"), description},
                                                    {QStringLiteral("settings"), settings}}));
            }
            if (!sent)
                return CliBadInput;
        }
        if (table && asJson && !put(json.Close(QJsonObject())))
            return CliBadInput;
        return CliOk;
    };
    if (Options.Output.isEmpty())
        return writeRows(nullptr);
    int status = CliOk;
    bool committed = false;
    {
        const SignalHold hold;
        FileWriter table(Options.Output, WriteMode::Replace);
        status = writeRows(&table);
        if (HeldSignal() == 0 && (status == CliOk || !table.IsOpen())) {
            const FileWriteOutcome written = table.Commit();
            committed = written.Status == FileWriteStatus::Written;
            if (!committed)
                status = writeFailure(written);
        }
    }
    if (HeldSignal() != 0) {
        if (!committed)
            WriteText(stderr,
                      QStringLiteral("mvq40-cli: %1: %2 is not written; the file is as it was before\n")
                          .arg(QLatin1String(SignalName(HeldSignal())), TerminalLine(DisplayPath(Options.Output))));
        EndByHeldSignal();
    }
    if (status != CliOk)
        return status;
    if (Options.Json)
        Document.insert(QStringLiteral("output"), DisplayPath(Options.Output));
    OutcomeLine(
        QStringLiteral("%1 project(s) written to %2").arg(Options.Operands.size()).arg(DisplayPath(Options.Output)));
    return CliOk;
}

int Cli::Import()
{
    const QString& tablePath = Options.Operands[0];
    const QString table = DisplayPath(tablePath);
    const FileReadOutcome read = ReadRegularFile(tablePath, TableSizeLimit);
    if (read.Status != FileReadStatus::Read)
        return Fail(CliBadInput, ReadErrorLine(tablePath, read, TableSizeLimit));
    const std::string_view bytes(read.Bytes.constData(), size_t(read.Bytes.size()));
    if (!QUtf8StringView(bytes.data(), qsizetype(bytes.size())).isValidUtf8())
        return Fail(CliBadInput, QStringLiteral("%1 is not UTF-8 text; nothing is written").arg(table));
    ImageWords base = Defaults;
    if (!Options.Base.isEmpty() && !LoadFile(Options.Base, base))
        return CliBadInput;
    SettingTable::Reader reader(bytes, SettingTable::SeparatorOf(bytes));
    const auto tableFault = [&]() {
        return Fail(CliBadInput, QStringLiteral("%1, line %2: %3; nothing is written")
                                     .arg(table)
                                     .arg(reader.ErrorLine())
                                     .arg(QString::fromStdString(reader.Error())));
    };
    const auto plain = [](const std::string& cell) { return QString::fromStdString(SettingTable::Plain(cell)); };

    // The columns: empty ones at the end are no columns.
    SettingTable::Row header;
    int headerLine = 0;
    if (!reader.Next(header, headerLine) && !reader.Error().empty())
        return tableFault();
    while (!header.empty() && QString::fromStdString(header.back()).trimmed().isEmpty())
        header.pop_back();
    int fileColumn = -1;
    int descriptionColumn = -1;
    bool calibration = Ini.GetBool("Setup", "Calibrate", false);
    for (size_t c = 0; c < header.size(); ++c) {
        const NamedSetting* setting = AllNames().Find(U16(plain(header[c])));
        calibration =
            calibration || (setting && (setting->Kind == NamedKind::Calibrate || setting->Kind == NamedKind::DynEnb));
    }
    const ImageNames names(Settings, calibration);
    const auto columnFault = [&](size_t c, const QString& what) {
        return Fail(CliBadInput,
                    QStringLiteral("%1, column %2: %3; nothing is written").arg(table).arg(c + 1).arg(what));
    };
    // Each setting's column; the words no setting covers beside them.
    std::vector<std::pair<const NamedSetting*, int>> settingColumns;
    std::vector<std::pair<int, int>> wordColumns; // word, column
    QHash<const NamedSetting*, int> columnOf;
    for (size_t c = 0; c < header.size(); ++c) {
        const QString name = plain(header[c]).trimmed();
        int* special = SameFileName(name, FileColumn)          ? &fileColumn
                       : SameFileName(name, DescriptionColumn) ? &descriptionColumn
                                                               : nullptr;
        if (special) {
            if (*special >= 0)
                return columnFault(c, QStringLiteral("a second column \"%1\" (the first is column %2)")
                                          .arg(special == &fileColumn ? FileColumn : DescriptionColumn)
                                          .arg(*special + 1));
            *special = int(c);
            continue;
        }
        if (name.isEmpty())
            return columnFault(c, QStringLiteral("the column has no name"));
        const NamedSetting* setting = names.Find(U16(name));
        if (!setting)
            return columnFault(c, Described(UnknownName(names, U16(name))));
        if (setting->Kind == NamedKind::Description)
            return columnFault(c, QStringLiteral("the description stands in the column \"Description\""));
        if (columnOf.contains(setting))
            return columnFault(c, QStringLiteral("%1 has a column already (column %2)")
                                      .arg(Text(setting->Name()))
                                      .arg(columnOf.value(setting) + 1));
        columnOf.insert(setting, int(c));
        if (setting->Kind == NamedKind::Word)
            wordColumns.emplace_back(setting->Word, int(c));
        else
            settingColumns.emplace_back(setting, int(c));
    }
    if (descriptionColumn < 0)
        return Fail(CliBadInput, QStringLiteral("%1 has no column \"Description\"; nothing is written").arg(table));
    // Every setting has its column, unless a project gives what is lacking.
    QStringList missing;
    for (const NamedSetting& setting : names.Settings())
        if (setting.Kind != NamedKind::Word && setting.Kind != NamedKind::Description && !columnOf.contains(&setting))
            missing << Text(setting.Name());
    if (!missing.isEmpty() && Options.Base.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 has no column for %2 setting(s) (--base FILE.DHX takes them from "
                                                "a project); nothing is written:\n  %3")
                                     .arg(table)
                                     .arg(missing.size())
                                     .arg(missing.join(QStringLiteral("\n  "))));
    // The choices of each list by their texts without blanks, either
    // decimal separator taken.
    QHash<const NamedSetting*, QHash<QString, QString>> choiceTexts;
    for (const auto& [setting, c] : settingColumns) {
        if (setting->Kind != NamedKind::List)
            continue;
        QHash<QString, QString>& texts = choiceTexts[setting];
        for (const Choice& choice : BuiltInCatalogue()[size_t(setting->List)].Choices)
            if (!texts.contains(Text(ValueKey(choice.Text))))
                texts.insert(Text(ValueKey(choice.Text)), Text(choice.Text));
    }

    // The folder: it must be one; its names and descriptions are taken.
    QString folder = Options.Output;
    if (!InfoOf(folder).Folder)
        return Fail(CliBadInput, QStringLiteral("%1 is not a folder; nothing is written").arg(DisplayPath(folder)));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Another import into the folder waits until this one is done.
    const FolderLock lock(folder);
    int32_t highest = 0;
    const std::optional<FolderProjects> present = ScanFolder(folder, Defaults, &highest);
    if (!present)
        return Fail(CliBadInput, QStringLiteral("%1 cannot be read; nothing is written").arg(DisplayPath(folder)));
    const int64_t nameLimit = NameLimit(folder);

    // Every row checked before any file is written.
    struct Project {
        QString File; // empty: the next free name, given once every row is read
        QString Description;
        QString Where;
        ImageWords Image{};
        bool Replaces = false;
    };
    std::vector<Project> projects;
    QHash<QString, size_t> rowOfName;        // FileNameKey -> index into projects
    QHash<QString, size_t> rowOfDescription; // DescriptionKey -> index into projects
    const bool calibrateOption = Ini.GetBool("Setup", "Calibrate", false);
    SettingTable::Row row;
    int line = 0;
    while (reader.Next(row, line)) {
        const QString where = QStringLiteral("%1, line %2").arg(table).arg(line);
        const auto rowFault = [&](const QString& what) {
            return Fail(CliBadInput, QStringLiteral("%1: %2; nothing is written").arg(where, what));
        };
        // An empty row, and empty cells past the last column, are nothing.
        bool empty = true;
        for (size_t c = 0; c < row.size(); ++c) {
            const bool blank = QString::fromStdString(row[c]).trimmed().isEmpty();
            empty = empty && blank;
            if (c >= header.size() && !blank)
                return rowFault(
                    QStringLiteral("field %1 stands past the last column (%2)").arg(c + 1).arg(header.size()));
        }
        if (empty)
            continue;
        if (row.size() < header.size())
            return rowFault(QStringLiteral("%1 fields where the first line has %2").arg(row.size()).arg(header.size()));
        const auto cell = [&](int c) { return plain(row[size_t(c)]); };

        Project project;
        project.Where = where;
        SettingEdits edits(Settings, calibrateOption, base);
        NamedEdit edit =
            EditSetting(edits, names.Settings()[0], U16(QStringLiteral("\"%1\"").arg(cell(descriptionColumn))));
        for (size_t k = 0; edit.Done && k < settingColumns.size(); ++k) {
            const auto& [setting, c] = settingColumns[k];
            QString value = cell(c).trimmed();
            if (value.isEmpty()) {
                if (Options.Base.isEmpty())
                    return rowFault(QStringLiteral("%1 is empty (--base FILE.DHX takes what is empty from a project)")
                                        .arg(Text(setting->Name())));
                continue;
            }
            if (setting->Kind == NamedKind::List)
                value = choiceTexts[setting].value(Text(ValueKey(U16(value))), value);
            edit = EditSetting(edits, *setting, U16(value));
        }
        if (!edit.Done)
            return rowFault(EditRefusal(edit));
        // Save makes the description ready before it checks it.
        CleanDescriptionOf(edits);
        project.Image = edits.Image();
        for (const auto& [word, c] : wordColumns) {
            const QString text = cell(c).trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const uint value =
                text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : 0;
            if (!ok || value > 0xFFFF || text.size() != 6)
                return rowFault(QStringLiteral("%1 takes a word as 0x1234, not \"%2\"")
                                    .arg(Text(WordName(word)), TerminalLine(text)));
            project.Image[size_t(word)] = uint16_t(value);
        }
        // A word given raw never makes what the pages cannot: the image is
        // one the pages keep as it is.
        const SettingEdits pages(Settings, calibrateOption, project.Image);
        if (pages.Image() != project.Image) {
            return rowFault(QStringLiteral("the words give settings the pages do not allow: ") +
                            DifferenceLines(AllNames().Differences(project.Image, pages.Image()), QStringLiteral("row"),
                                            QStringLiteral("pages"))
                                .join(QStringLiteral("; ")));
        }
        const QString refusal = SaveRefusal(project.Image);
        if (!refusal.isEmpty())
            return rowFault(refusal);
        project.Description = Text(Cp1252::DecodeString(DescriptionOf(project.Image)));

        // The file: the row's, or (later) the next free name as New and
        // Save name it. The name checked is the name written.
        if (fileColumn >= 0)
            project.File = cell(fileColumn).trimmed();
        if (!project.File.isEmpty()) {
            const QString shown = TerminalLine(project.File);
            for (const QChar c : project.File)
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    return rowFault(QStringLiteral("\"%1\" holds a control character; a project's file name holds none")
                                        .arg(shown));
            if (project.File.contains(QLatin1Char('/')) || !IsProjectFileName(project.File))
                return rowFault(QStringLiteral("\"%1\" is not a project file name (NAME.DHX, no folder)").arg(shown));
            if (nameLimit > 0 && NameLength(project.File) > nameLimit)
                return rowFault(QStringLiteral("\"%1...\" is longer than the %2 bytes a file name may have here")
                                    .arg(shown.left(40))
                                    .arg(nameLimit));
            const QString key = FileNameKey(project.File);
            if (rowOfName.contains(key))
                return rowFault(QStringLiteral("%1 is named by another row too (%2)")
                                    .arg(shown, projects[rowOfName.value(key)].Where));
            // A name in another letter case is that file.
            const QString existing = present->Entries.value(key);
            if (!existing.isEmpty()) {
                if (!Options.Replace)
                    return rowFault(QStringLiteral("%1 is there already (--replace writes over it)")
                                        .arg(DisplayPath(folder + existing)));
                const QString refused = WriteRefusal(folder + existing);
                if (!refused.isEmpty())
                    return rowFault(
                        QStringLiteral("%1 is not written: %2").arg(DisplayPath(folder + existing), refused));
                project.File = existing;
                project.Replaces = true;
            }
            rowOfName.insert(key, projects.size());
        }
        // Two projects never have one description: the window refuses it.
        const QString descriptionKey = DescriptionKeyOf(project.Description);
        if (rowOfDescription.contains(descriptionKey))
            return rowFault(QStringLiteral("%1 (%2)").arg(DescriptionTakenText(project.Description),
                                                          projects[rowOfDescription.value(descriptionKey)].Where));
        rowOfDescription.insert(descriptionKey, projects.size());
        projects.push_back(std::move(project));
    }
    if (!reader.Error().empty())
        return tableFault();
    if (projects.empty())
        return Fail(
            CliBadInput,
            QStringLiteral("%1 holds no project: a line of column names and a line a project are needed; nothing is "
                           "written")
                .arg(table));
    // The folder's projects that stay keep their descriptions.
    for (const Project& project : projects)
        for (const QString& entry : present->Descriptions.values(DescriptionKeyOf(project.Description))) {
            const auto replacer = rowOfName.constFind(FileNameKey(entry));
            if (replacer == rowOfName.constEnd() || !projects[*replacer].Replaces)
                return Fail(CliBadInput, QStringLiteral("%1: %2 (%3); nothing is written")
                                             .arg(project.Where, DescriptionTakenText(project.Description),
                                                  DisplayPath(folder + entry)));
        }
    // The new files' names, above every name of the folder and the table.
    for (const Project& project : projects)
        if (!project.File.isEmpty())
            highest = std::max(highest, ProjectNames::FileNumberOf(U16(project.File)));
    for (Project& project : projects) {
        if (!project.File.isEmpty())
            continue;
        for (int64_t number = int64_t(highest) + 1;; ++number) {
            const QString name = Text(ProjectNames::FileNameOf(number));
            if (!present->Entries.contains(FileNameKey(name)) && !rowOfName.contains(FileNameKey(name))) {
                project.File = name;
                highest = int32_t(std::min<int64_t>(number, INT32_MAX));
                rowOfName.insert(FileNameKey(name), size_t(&project - projects.data()));
                break;
            }
        }
    }
    // Room for every file before the first is written (a block each).
    const int64_t free = FreeBytes(folder);
    const int64_t needed = int64_t(projects.size()) * 4096;
    if (free >= 0 && needed > free)
        return Fail(CliBadInput, QStringLiteral("The disk is full: %1 project(s) need about %2 bytes in %3, only %4 "
                                                "are free; nothing is written")
                                     .arg(projects.size())
                                     .arg(needed)
                                     .arg(DisplayPath(folder))
                                     .arg(free));

    QJsonArray written;
    // A signal waits until the file being written is in place (or not),
    // and one that comes between two files until the count of those
    // written is told: it is held for the whole loop.
    const auto endByHeldSignal = [&] {
        WriteText(stderr, QStringLiteral("mvq40-cli: %1: %2 of %3 project(s) were written to %4, the rest not\n")
                              .arg(QLatin1String(SignalName(HeldSignal())))
                              .arg(written.size())
                              .arg(projects.size())
                              .arg(TerminalLine(DisplayPath(folder))));
        EndByHeldSignal();
    };
    std::optional<SignalHold> hold(std::in_place);
    for (const Project& project : projects) {
        const QString path = folder + project.File;
        // A new file never replaces one that appeared meanwhile.
        const ProjectSaveOutcome file =
            SaveProjectFile(path, project.Image, project.Replaces ? WriteMode::Replace : WriteMode::CreateNew);
        const bool saved = file.Status == ProjectSaveStatus::Saved;
        const QString& error = file.Reason;
        if (saved) {
            written.append(QJsonObject{{QStringLiteral("file"), DisplayPath(path)},
                                       {QStringLiteral("description"), project.Description}});
            Line(QStringLiteral("%1: \"%2\"").arg(DisplayPath(path), project.Description));
        }
        if (HeldSignal() != 0)
            endByHeldSignal();
        if (!saved) {
            if (Options.Json)
                Document.insert(QStringLiteral("projects"), written);
            return Fail(CliBadInput, QStringLiteral("%1; %2 of %3 project(s) were written before it")
                                         .arg(error)
                                         .arg(written.size())
                                         .arg(projects.size()));
        }
    }
    hold.reset();
    if (HeldSignal() != 0)
        endByHeldSignal();
    if (Options.Json)
        Document.insert(QStringLiteral("projects"), written);
    OutcomeLine(QStringLiteral("%1 project(s) written to %2").arg(projects.size()).arg(DisplayPath(folder)));
    return CliOk;
}
