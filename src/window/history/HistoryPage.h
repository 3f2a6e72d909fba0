// The History page of the window: the records of the transfer history,
// newest first, narrowed to the device of the port chosen or to a text;
// the selected record's details as the command line's `history N` gives
// them; its image printed, or opened as a new project.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "history/History.h"
#include "io/PrintTexts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableView;
class HistoryTable;
struct PrintPage;

class HistoryPage : public QWidget
{
    Q_OBJECT
  public:
    explicit HistoryPage(QWidget* parent = nullptr);
    ~HistoryPage() override;

    // What the page takes from the window.
    struct Window {
        // The history folder, ending with "/".
        std::function<QString()> Folder;
        // The device of the port chosen (History::DeviceOf's kind of name);
        // empty when no port is chosen.
        std::function<QString()> PortDevice;
        const Catalogue* Settings = nullptr;
        bool CalibrateOption = false;
        // Whether a transfer runs now.
        std::function<bool()> Transferring;
        // The print dialog for `printer`; false when it was cancelled.
        std::function<bool(QPrinter&)> RunPrintDialog;
        // A message box of the window's kind.
        std::function<void(const QString& text, const QString& details)> ErrorBox;
        // The file a commissioning record is saved in, asked with
        // `proposed` offered; empty when the user cancelled.
        std::function<QString(const QString& proposed)> SaveFileName;
        // The image of a record as the window's new project.
        std::function<void(const ImageWords& image)> OpenAsProject;
        // The folder of the window's projects, ending with "/"; the
        // footer's date formats; the print job's name.
        QString ProgramDirectory;
        DateTimeFormats Formats;
        QString PrintTitle;
    };
    void Attach(Window window);

    // The page comes into view: the history is read again.
    void Opened();
    // A transfer of the window has ended: read again when in view.
    void TransferEnded();

    QTableView* Table() const { return Records; }
    QPlainTextEdit* Details() const { return DetailsText; }
    QLabel* ReadNote() const { return Note; }
    // "Read the device before each Write": the window binds it to its
    // option.
    QCheckBox* ReadBeforeWrite() const { return ReadBeforeWriteBox; }

  private:
    void Reload();
    void ShowDetails();
    void ShowReadNote();
    // The selected record, when its image can be loaded; false with a box.
    bool SelectedImage(History::Record& record, ImageWords& image);
    void PrintClick();
    void OpenAsProjectClick();
    void RecordClick();
    void CompareClick();
    // What Compare... offers to set the record against: the project files
    // of the program folder, then the other records of the table that keep
    // an image; their texts for the list appended to `choices`.
    struct CompareOther {
        QString Path; // a project file's
        int Row = -1; // a record's
    };
    std::vector<CompareOther> CompareOthers(const History::Record& record, QStringList& choices);
    // Through the print dialog (`proposed`: the file it offers), the pages
    // `paint` paints on the printer chosen; a failure told in a box.
    void PrintWith(const QString& proposed, const std::function<bool(QPrinter&)>& paint);
    // The commissioning record as PDF in `path`; false with a box.
    bool SaveRecord(const QString& path, const PrintPage& page, const QStringList& lines);
    // Where Record... offers to save: beside the program folder, named
    // after the description and the day of the write.
    QString ProposedRecordFile(const History::Record& record) const;

    Window Host;
    HistoryTable* Model = nullptr;
    QLabel* ScopeLabel = nullptr;
    QComboBox* Scope = nullptr;
    QLabel* FilterLabel = nullptr;
    QLineEdit* Filter = nullptr;
    QLabel* RecordsLabel = nullptr;
    // What the reading of the log met: the lines that were no records.
    QLabel* Note = nullptr;
    QTableView* Records = nullptr;
    QLabel* DetailsLabel = nullptr;
    QPlainTextEdit* DetailsText = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* RecordButton = nullptr;
    QPushButton* CompareButton = nullptr;
    QCheckBox* ReadBeforeWriteBox = nullptr;
};
