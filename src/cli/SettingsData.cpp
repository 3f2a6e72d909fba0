// Settings as data: set changes settings of a project file by name, export
// writes project files as a table, import makes project files of a table's
// rows. Every change goes through the pages' rules (core/model/SettingEdits)
// as the window's handlers apply them.
#include "cli/Cli.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

#include "cli/CliSignals.h"
#include "cli/ProjectIo.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingEdits.h"
#include "core/model/SettingNames.h"
#include "core/model/SettingTable.h"
#include "core/model/SetupImage.h"
#include "core/project/ProjectNames.h"
#include "core/text/Cp1252.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"

namespace
{

// The most a table may hold to be read: ten thousand projects' rows.
constexpr int64_t TableSizeLimit = 16 << 20;

const QString FileColumn = QStringLiteral("File");
const QString DescriptionColumn = QStringLiteral("Description");

std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

QString Described(const NamedEdit& edit)
{
    QString message = Text(edit.Error);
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

} // namespace

QString Cli::SaveRefusal(const ImageWords& image) const
{
    const std::u16string description = Cp1252::DecodeString(DescriptionOf(image));
    const std::vector<SettingValue> invalid = ImageNames(Lists, CalibrationShownFor(image)).InvalidSettings(image);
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

bool Cli::EditSettings(ImageWords& image, const QStringList& assignments, const QString& where, bool calibration)
{
    const ImageNames names(Lists, calibration || CalibrationShownFor(image));
    SettingEdits edits(Lists, Ini.GetBool("Setup", "Calibrate", false), image);
    // Edit puts the description shown back into the field.
    edits.SetDescription(DescriptionOf(image));
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals < 0) {
            Fail(CliBadInput,
                 QStringLiteral("%1: \"%2\" is not NAME=VALUE (a setting's name as show prints it, =, its value)")
                     .arg(where, assignment));
            return false;
        }
        const NamedEdit edit = EditByName(names, edits, U16(assignment.left(equals)), U16(assignment.mid(equals + 1)));
        if (!edit.Done) {
            if (Options.Json && !edit.Valid.empty()) {
                QJsonArray valid;
                for (const std::u16string& text : edit.Valid)
                    valid.append(Text(text));
                Document.insert(QStringLiteral("valid"), valid);
            }
            Fail(CliBadInput, where + QStringLiteral(": ") + Described(edit));
            return false;
        }
    }
    // Save makes the description ready before it checks it.
    CleanDescriptionOf(edits);
    image = edits.Image();
    return true;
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
    QString error;
    bool saved = false;
    {
        // A signal waits until the file is in place (or not).
        const SignalHold hold;
        saved = SaveProjectFile(target, image, &error);
    }
    if (HeldSignal() != 0)
        EndByHeldSignal();
    if (!saved)
        return Fail(CliBadInput, error);
    const ImageNames names(Lists, CalibrationShownFor(before) || CalibrationShownFor(image));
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

int Cli::Export()
{
    std::vector<ImageWords> images;
    bool calibration = false;
    for (const QString& path : Options.Operands) {
        ImageWords image{};
        if (!LoadFile(path, image))
            return CliBadInput;
        calibration = calibration || CalibrationShownFor(image);
        images.push_back(image);
    }
    // The columns: the file, the description, every setting, and the words
    // no setting covers where a file holds other than the default word, so
    // that import gives the files back as they are.
    const ImageNames names(Lists, calibration);
    std::vector<const NamedSetting*> columns;
    for (const NamedSetting& setting : names.Settings()) {
        if (setting.Kind == NamedKind::Description)
            continue;
        bool wanted = setting.Kind != NamedKind::Word;
        for (const ImageWords& image : images)
            wanted = wanted || setting.Differs(image, Defaults);
        if (wanted)
            columns.push_back(&setting);
    }

    SettingTable::Row header{FileColumn.toStdString(), DescriptionColumn.toStdString()};
    for (const NamedSetting* setting : columns)
        header.push_back(Text(setting->Name()).toStdString());
    std::string csv = SettingTable::CsvLine(header);
    QJsonArray projects;
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageWords& image = images[i];
        const QString file = FileNamePart(Options.Operands[qsizetype(i)]);
        const QString description = Text(Cp1252::DecodeString(DescriptionOf(image)));
        SettingTable::Row row{file.toStdString(), description.toStdString()};
        QJsonObject settings;
        for (const NamedSetting* setting : columns) {
            const QString value = Text(names.ValueText(*setting, image));
            row.push_back(value.toStdString());
            settings.insert(Text(setting->Name()), value);
        }
        csv += SettingTable::CsvLine(row);
        projects.append(QJsonObject{{QStringLiteral("file"), file},
                                    {QStringLiteral("description"), description},
                                    {QStringLiteral("settings"), settings}});
    }

    const QByteArray table =
        Options.Csv
            ? QByteArray::fromStdString(csv)
            : QJsonDocument(QJsonObject{{QStringLiteral("projects"), projects}}).toJson(QJsonDocument::Indented);
    if (Options.Output.isEmpty()) {
        if (Options.Json)
            Document.insert(QStringLiteral("projects"), projects);
        else
            WriteOut(table);
        return CliOk;
    }
    // Told before anything is written: a pipe, a device or a folder under
    // the name is left as it is.
    const QString refusal = WriteRefusal(Options.Output);
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    FileWriteOutcome written;
    {
        const SignalHold hold;
        written = WriteWholeFile(Options.Output, table, WriteMode::Replace);
    }
    if (HeldSignal() != 0)
        EndByHeldSignal();
    if (written.Status != FileWriteStatus::Written)
        return Fail(CliBadInput, QStringLiteral("%1 %2: %3; %4")
                                     .arg(IsDiskFull(written) ? QStringLiteral("The disk is full, writing")
                                                              : QStringLiteral("Error writing"),
                                          DisplayPath(Options.Output), written.Reason,
                                          written.OldKept ? QStringLiteral("the file is as it was before")
                                                          : QStringLiteral("the file may be damaged")));
    if (Options.Json)
        Document.insert(QStringLiteral("output"), DisplayPath(Options.Output));
    OutcomeLine(QStringLiteral("%1 project(s) written to %2").arg(images.size()).arg(DisplayPath(Options.Output)));
    return CliOk;
}

int Cli::Import()
{
    const QString& tablePath = Options.Operands[0];
    const QString table = DisplayPath(tablePath);
    const FileReadOutcome read = ReadRegularFile(tablePath, TableSizeLimit);
    if (read.Status != FileReadStatus::Read)
        return Fail(CliBadInput, ReadErrorLine(tablePath, read, TableSizeLimit));
    const QByteArray& bytes = read.Bytes;
    // (The byte order mark a spreadsheet may put first is no text.)
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (QString::fromUtf8(text).toUtf8() != text)
        return Fail(CliBadInput, QStringLiteral("%1 is not UTF-8 text; nothing is written").arg(table));
    const SettingTable::Parsed parsed =
        SettingTable::ParseCsv(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed.Error.empty())
        return Fail(CliBadInput, QStringLiteral("%1, line %2: %3; nothing is written")
                                     .arg(table)
                                     .arg(parsed.ErrorLine)
                                     .arg(QString::fromStdString(parsed.Error)));
    if (parsed.Rows.size() < 2)
        return Fail(
            CliBadInput,
            QStringLiteral("%1 holds no project: a line of column names and a line a project are needed").arg(table));

    // The folder: it must be one, and its projects' descriptions are taken.
    QString folder = Options.Output;
    if (!InfoOf(folder).Folder)
        return Fail(CliBadInput, QStringLiteral("%1 is not a folder; nothing is written").arg(DisplayPath(folder)));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const std::optional<QStringList> entries = FolderEntries(folder);
    if (!entries)
        return Fail(CliBadInput, QStringLiteral("%1 cannot be read; nothing is written").arg(DisplayPath(folder)));
    struct Present {
        QString File;
        std::u16string Description;
    };
    std::vector<Present> present;
    int32_t highest = 0;
    for (const QString& entry : *entries) {
        if (!IsProjectFileName(entry))
            continue;
        highest = std::max(highest, ProjectNames::FileNumberOf(U16(entry)));
        const ProjectReadOutcome project = ReadProjectImage(folder + entry, Defaults);
        if (project.Status == ProjectReadStatus::Read)
            present.push_back({entry, Cp1252::DecodeString(DescriptionOf(project.Image))});
    }

    // The columns.
    const SettingTable::Row& header = parsed.Rows[0];
    int fileColumn = -1;
    int descriptionColumn = -1;
    bool calibration = false;
    const ImageNames withCalibration(Lists, true);
    for (size_t c = 0; c < header.size(); ++c) {
        const QString name = QString::fromStdString(header[c]).trimmed();
        if (SameFileName(name, FileColumn))
            fileColumn = int(c);
        else if (SameFileName(name, DescriptionColumn))
            descriptionColumn = int(c);
        const NamedSetting* setting = FindNamedSetting(withCalibration, U16(name));
        calibration =
            calibration || (setting && (setting->Kind == NamedKind::Calibrate || setting->Kind == NamedKind::DynEnb));
    }
    if (descriptionColumn < 0)
        return Fail(CliBadInput, QStringLiteral("%1 has no column \"Description\"; nothing is written").arg(table));
    // Each setting's column, in the order of the controls; the words no
    // setting covers after them.
    calibration = calibration || Ini.GetBool("Setup", "Calibrate", false);
    const ImageNames names(Lists, calibration);
    std::vector<std::pair<const NamedSetting*, int>> settingColumns;
    std::vector<std::pair<int, int>> wordColumns; // word, column
    std::vector<bool> used(header.size(), false);
    for (const NamedSetting& setting : names.Settings()) {
        for (size_t c = 0; c < header.size(); ++c) {
            if (int(c) == fileColumn || int(c) == descriptionColumn || used[c])
                continue;
            if (FindNamedSetting(names, U16(QString::fromStdString(header[c]))) != &setting)
                continue;
            if (setting.Kind == NamedKind::Description)
                continue;
            used[c] = true;
            if (setting.Kind == NamedKind::Word)
                wordColumns.emplace_back(setting.Word, int(c));
            else
                settingColumns.emplace_back(&setting, int(c));
        }
    }
    for (size_t c = 0; c < header.size(); ++c) {
        if (used[c] || int(c) == fileColumn || int(c) == descriptionColumn)
            continue;
        const QString name = QString::fromStdString(header[c]);
        const NamedSetting* setting = FindNamedSetting(names, U16(name));
        QString what;
        if (!setting) {
            SettingEdits scratch(Lists, false, Defaults);
            what = Described(EditByName(names, scratch, U16(name), u""));
        } else if (setting->Kind == NamedKind::Description) {
            what = QStringLiteral("the description stands in the column \"Description\"");
        } else {
            what = QStringLiteral("%1 has a column before this one").arg(Text(setting->Name()));
        }
        return Fail(CliBadInput,
                    QStringLiteral("%1, column %2: %3; nothing is written").arg(table).arg(c + 1).arg(what));
    }

    // Every row checked before any file is written.
    struct Project {
        QString File;
        QString Description;
        ImageWords Image{};
        bool Replaces = false;
    };
    std::vector<Project> projects;
    std::vector<std::u16string> taken;
    for (const QString& entry : *entries)
        taken.push_back(U16(entry));
    for (size_t r = 1; r < parsed.Rows.size(); ++r) {
        const SettingTable::Row& row = parsed.Rows[r];
        const QString where = QStringLiteral("%1, line %2").arg(table).arg(parsed.Lines[r]);
        if (row.size() != header.size())
            return Fail(CliBadInput, QStringLiteral("%1: %2 fields where the first line has %3; nothing is written")
                                         .arg(where)
                                         .arg(row.size())
                                         .arg(header.size()));
        auto cell = [&row](int c) { return QString::fromStdString(row[size_t(c)]); };
        QStringList assignments;
        assignments << QStringLiteral("%1=\"%2\"").arg(Text(names.Settings()[0].Name()), cell(descriptionColumn));
        for (const auto& [setting, c] : settingColumns)
            if (!cell(c).trimmed().isEmpty())
                assignments << Text(setting->Name()) + QLatin1Char('=') + cell(c);
        Project project;
        project.Image = Defaults;
        if (!EditSettings(project.Image, assignments, where, calibration))
            return CliBadInput;
        for (const auto& [word, c] : wordColumns) {
            const QString text = cell(c).trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const uint value =
                text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : 0;
            if (!ok || value > 0xFFFF || text.size() != 6)
                return Fail(CliBadInput, QStringLiteral("%1: %2 takes a word as 0x1234, not \"%3\"; nothing is written")
                                             .arg(where, Text(WordName(word)), text));
            project.Image[size_t(word)] = uint16_t(value);
        }
        const QString refusal = SaveRefusal(project.Image);
        if (!refusal.isEmpty())
            return Fail(CliBadInput, QStringLiteral("%1: %2; nothing is written").arg(where, refusal));
        project.Description = Text(Cp1252::DecodeString(DescriptionOf(project.Image)));

        // The file: the row's, or the next free name as New and Save name it.
        project.File = fileColumn >= 0 ? cell(fileColumn).trimmed() : QString();
        if (project.File.isEmpty()) {
            const ProjectNames::NewFile file = ProjectNames::NewFileName(highest, taken);
            highest = file.Number;
            project.File = Text(file.Name);
        } else if (project.File.contains(QLatin1Char('/')) || !IsProjectFileName(project.File)) {
            return Fail(
                CliBadInput,
                QStringLiteral("%1: \"%2\" is not a project file name (NAME.DHX, no folder); nothing is written")
                    .arg(where, project.File));
        }
        for (const Project& other : projects)
            if (SameFileName(other.File, project.File))
                return Fail(
                    CliBadInput,
                    QStringLiteral("%1: %2 is named by another row too; nothing is written").arg(where, project.File));
        const PathInfo info = InfoOf(folder + project.File);
        project.Replaces = info.Exists;
        if (info.Exists && !Options.Replace)
            return Fail(CliBadInput,
                        QStringLiteral("%1: %2 is there already (--replace writes over it); nothing is written")
                            .arg(where, DisplayPath(folder + project.File)));
        if (info.Exists && !info.Regular)
            return Fail(CliBadInput, QStringLiteral("%1: %2 is not a regular file; nothing is written")
                                         .arg(where, DisplayPath(folder + project.File)));
        taken.push_back(U16(project.File));
        // Two projects never have one description: the window refuses it.
        const std::u16string description = U16(project.Description);
        const QString takenText = Plain(QStringLiteral("Description \"") + project.Description +
                                        QStringLiteral("\" is used by another project   \r\n"));
        for (const Present& other : present)
            if (!SameFileName(other.File, project.File) &&
                ProjectNames::SameDescription(other.Description, description))
                return Fail(CliBadInput, QStringLiteral("%1: %2 (%3); nothing is written")
                                             .arg(where, takenText, DisplayPath(folder + other.File)));
        for (const Project& other : projects)
            if (ProjectNames::SameDescription(U16(other.Description), description))
                return Fail(CliBadInput,
                            QStringLiteral("%1: %2 (%3); nothing is written").arg(where, takenText, other.File));
        projects.push_back(project);
    }

    QJsonArray written;
    for (const Project& project : projects) {
        const QString path = folder + project.File;
        QString error;
        bool saved = false;
        {
            const SignalHold hold;
            if (project.Replaces) {
                saved = SaveProjectFile(path, project.Image, &error);
            } else {
                const FileWriteOutcome file =
                    WriteWholeFile(path, ProjectFileContent(project.Image), WriteMode::CreateNew);
                saved = file.Status == FileWriteStatus::Written;
                if (!saved)
                    error = QStringLiteral("Error writing %1: %2")
                                .arg(DisplayPath(path), file.Status == FileWriteStatus::Exists
                                                            ? QStringLiteral("the name was taken meanwhile")
                                                            : file.Reason);
            }
        }
        if (HeldSignal() != 0)
            EndByHeldSignal();
        if (!saved) {
            if (Options.Json)
                Document.insert(QStringLiteral("projects"), written);
            return Fail(CliBadInput, QStringLiteral("%1; %2 of %3 project(s) were written before it")
                                         .arg(error)
                                         .arg(written.size())
                                         .arg(projects.size()));
        }
        written.append(QJsonObject{{QStringLiteral("file"), DisplayPath(path)},
                                   {QStringLiteral("description"), project.Description}});
        Line(QStringLiteral("%1: \"%2\"").arg(DisplayPath(path), project.Description));
    }
    if (Options.Json)
        Document.insert(QStringLiteral("projects"), written);
    OutcomeLine(QStringLiteral("%1 project(s) written to %2").arg(projects.size()).arg(DisplayPath(folder)));
    return CliOk;
}
