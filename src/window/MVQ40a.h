// The one main window of the program, TMVQ40Setup. It owns all state for
// the whole run; its handlers are defined in the folder of the subsystem
// they serve (window/model/, window/transfer/, window/projects/,
// window/print/) and the shell's own in window/.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/model/ImageWords.h"
#include "core/project/ProjectNames.h"
#include "core/screen/ScreenStates.h"
#include "history/History.h"
#include "session/DeviceSession.h"
#include "session/SerialLink.h"
#include "session/Trace.h"
#include "window/CloseRequests.h"
#include "window/ModelState.h"
#include "window/PrintState.h"
#include "window/ProjectState.h"
#include "window/WindowEnvironment.h"
#include "workbench/Transfers.h"

class DescriptionComboBox;
class QCheckBox;
class QComboBox;
class HistoryPage;
class QPainter;
class QPrinter;
class QStyleOptionViewItem;
class QModelIndex;
class ProfileFile;
struct FileReadOutcome;
struct FolderChange;
struct SaveAttempt;
struct PrintPage;

namespace Ui
{
class TMVQ40Setup;
}
namespace SettingControls
{
struct Table;
}

class TMVQ40Setup : public QWidget
{
    Q_OBJECT

    // Public is what the program needs: making and ending the window (show
    // is QWidget's), the close requests of the signals from outside it
    // (CloseBySignal), and ProcessMessages, which touches no state of the
    // window. The handlers of its events (each named after its control or
    // source and the event: Button...Click, ChkBox...Click, ...Change,
    // Timer...Timer, FormCreate, FormClose, FormKey...,
    // StringGridDataDrawCell for a cell of the data grid) are connected by
    // the window itself; they, the form, the state and every inner step are
    // private, and tests and tools reach them only through their
    // WindowProbe.
  public:
    explicit TMVQ40Setup(Environment env, QWidget* parent = nullptr);
    ~TMVQ40Setup() override;

    // Lets pending window messages run once.
    static void ProcessMessages();

    // SIGTERM, SIGHUP or SIGINT: closes as Exit does, after a running
    // transfer; message boxes are not waited for.
    void CloseBySignal(int signal);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    friend class WindowProbe; // the tests' and tools' view of the window
    // The table of the setting controls and the handlers they run.
    friend struct SettingControls::Table;

    // ---- shell (window/) ---------------------------------------------------
    void FormCreate(); // first stage (window/MVQ40a.cpp)
    void TabSetMainChange(int newTab);
    void ButtonExitClick();
    void FormClose();
    // Close requests (window/CloseRequests.cpp). HoldClose: true when a
    // transfer runs (or the box about its trace is open); the close is then
    // carried out once it has ended.
    bool HoldClose();
    // Key preview; each returns true when the key was set to none.
    bool FormKeyPress(QChar key, bool shift);
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    bool FormKeyUp(int key, Qt::KeyboardModifiers shift);

    // ---- parameter model (window/model/) -----------------------------------
    void ControlsMasterChange();
    void ControlsRelay1Change();
    void ControlsRelay2Change();
    void ChkBoxRel1PhSeqNormClick();
    void ChkBoxRel1PhSeqRevClick();
    void ChkBoxRel2PhSeqNormClick();
    void ChkBoxRel2PhSeqRevClick();
    void StringGridDataDrawCell(QPainter* painter, int column, int row, const QRect& rect);

    // ---- target link (window/transfer/) ------------------------------------
    void ButtonReadClick();
    void ButtonWriteClick();

    // ---- project store (window/projects/) ----------------------------------
    void CmbBoxDescriptionChange();
    void ButtonProjectNewClick();
    void ButtonProjectEditClick();
    void ButtonProjectCancelClick();
    void ButtonProjectSaveClick();

    // ---- printing (window/print/) ------------------------------------------
    void ButtonProjectPrintClick();
    void TimerPrintTimer();

    // ---- the form and the non-visual components --------------------------
    std::unique_ptr<Ui::TMVQ40Setup> ui;
    QTimer* TimerPrint = nullptr; // 500 ms, disabled at start
    Environment Env;

    // ---- application shell -------------------------------------------------
    QString ProgramDirectory; // ends with "/"
    QString IniPath;
    QString BaseTitle;
    QString ApplicationTitle; // the same text as the caption
    bool Debug = false;
    bool Calibrate = false;
    // [Setup] ReadBeforeWrite: Write reads the device first and asks before
    // it writes over settings that are not the saved project; the History
    // page's check box sets it, the INI file keeps it.
    bool ReadBeforeWrite = false;
    // The INI file as read at start-up, where everything but [Ports] is
    // taken from; read again before each port open and whenever the port
    // list opens, so that a changed [Ports] mapping counts without a
    // restart (RereadPortMap).
    std::unique_ptr<ProfileFile> Ini;
    // The INI file is there but could not be read at start-up: the close
    // never replaces it.
    bool IniUnreadable = false;
    ::ScreenState ScreenState = ::ScreenState::ViewProject;
    ::TargetActivity TargetActivity = ::TargetActivity::TargetIdle;
    QString CurrentProjectFile; // file name only, empty when none
    QString SavedDescription;   // at most 63 characters
    CloseRequestState CloseRequests;
    bool LineTraceBoxOpen = false;
    bool Closing = false;

    // ---- parameter model ---------------------------------------------------
    ImageWords ProjectImage{};
    std::array<uint8_t, ImageSize> VerifyErrors{};
    uint8_t DataCellMarks[10][17]{}; // [column][row]
    bool SettingsInvalid = false;
    // Model.Pages.Image() is the pages' image, what a Write sends and Save
    // keeps.
    ModelState Model;

    // ---- target link -------------------------------------------------------
    // The line trace, when the INI file's [Trace] Enabled is set.
    Session::Trace LineTrace;
    Session::SerialLink Link{Env.LinkLine ? Env.LinkLine() : nullptr};
    // The session with the target on the link, and the transfers run in it.
    Session::DeviceSession TargetSession{Link};
    Workbench::Transfers Transfers{TargetSession, TransferRecordKeeping()};
    uint16_t TargetVersion = 0;

    // ---- project store -----------------------------------------------------
    ProjectState Projects;

    // ---- printing ----------------------------------------------------------
    PrintState Print;

    // ---- shell (window/) ---------------------------------------------------
    // The controls the handlers outside the form's own code reach: the
    // description box, the status panel (the change's text, or the status
    // when it is empty) and the port chosen (empty when none is).
    DescriptionComboBox* DescriptionBox() const;
    void ShowChangeStatus(const QString& change);
    QString ChosenPort() const;
    // The focus on the first setting of the Master page.
    void FocusFirstSetting();
    // The port list itself, for its item tooltips.
    QComboBox* PortList() const;
    // The print job's part of the status panel: its text, its page brought
    // up, the page left for "Status" when it is still the one shown, and the
    // Print button.
    void ShowPrintText(const QString& text);
    void ShowPrintPage();
    void LeavePrintPage();
    void EnablePrintButton(bool enabled);
    void ConnectHandlers();
    void SizeLabels();
    void SetUpTabsAndGrid();
    void ApplyFonts();
    // The readable disabled colours on the window and the status panel's
    // colours from the window's palette (window/ReadablePalette.h).
    void ApplyPalettes();
    // The gap between each status caption and its value.
    void SpaceStatusValues();
    // The setting controls labelled for screen readers by their group
    // caption and their own, as the setting names give them; the progress
    // as a progress bar (window/AccessibleSettings.h).
    void LabelSettingsForReaders();
    void FormCreateFinish(); // second stage (window/Lifecycle.cpp)
    void SelectIniPort();
    void RefreshTitle();
    void UpdateControlStates();
    // The Description written at close.
    QString DescriptionAtClose() const;
    // The INI file (window/IniFile.cpp): read at start-up, only a regular
    // file of bounded size; at the close CommPort and Description set in
    // the file as it is then, everything else in it kept. Its [Ports]
    // section read again, the same way, before a port opens and when the
    // port list opens (RereadPortMap).
    void OpenIniFile();
    // The line trace (window/WindowTrace.cpp): with [Trace] Enabled=1 in the
    // INI file, appended to mvq40-setup.trace in the INI file's folder.
    void OpenLineTrace();
    QString LineTracePath() const;
    // After a Read or a Write (its own boxes done): a box when a record of
    // the trace could not be written, with the system's reason.
    void ReportLineTraceFailure();
    void LineTraceBox(const QString& reason, const QString& consequence);
    void WriteIniKeys(const QString& commPort, const QString& description);
    void RereadPortMap();
    // Message boxes through the dialog seam; `details` is shown on request.
    void ErrorBox(const QString& text, const QString& details = QString());
    // The box of Save and Write when a setting is out of range.
    static const QString SettingsErrorText;
    void InfoBox(const QString& text, const QString& details = QString());
    // ---- parameter model (window/model/) -----------------------------------
    void InitModel(); // constructor hook, before FormCreate
    void FillPortList();
    void FillChoiceLists();
    void SelectDefaultChoices();
    void ClearCheckBoxes();
    void BlankSettings();
    void LoadDefaultSettings();
    void LoadDefaultProjectImage();
    void DecodeSetupImage();
    void CheckSettings();
    void RefreshDataView();
    // The controls' selections, check states and offered boxes (as the
    // user and the window's code left them) and the INI file's Calibrate
    // taken into Model.Pages before it runs a step; returns the handler
    // runs so far, for DrawPages.
    SettingEdits::HandlerRuns TakePageControls();
    // The controls drawn from Model.Pages, their handlers held; after a
    // handler ran, Dynamic enable shown or hidden and the data view too.
    void DrawPages(const SettingEdits::HandlerRuns& before);
    void PhaseSequenceClick(int relay, RelayBox clicked);
    // At the end of a Read, with the device's data in the pages' image: marks
    // every control whose value differs from the saved project of the
    // description in ProjectImage (when `same` is false) or is out of range,
    // and returns the details for the Read's box, one line a setting
    // ("Master / Voltage / Min. limit: -5 % (project 0007.DHX) -> -7 %
    // (device)"); empty, and no mark, when the device holds the project
    // unchanged and every value is valid.
    QString MarkReadDifferences(bool same);
    // The details of a verify that found errors: each setting whose words
    // read back differently from the pages' image, with the value written and the
    // value read back.
    QString VerifyDetails(const ImageWords& readBack) const;
    // Takes every mark off the pages and gives the controls their tooltips
    // back.
    void ClearDifferenceMarks();
    // After a verify that found errors: marks the control of each setting
    // whose words were read back different (tooltip "Read back from the
    // device: <value>"), cleared with the difference marks; returns the
    // verify's details (VerifyDetails).
    QString MarkVerifyErrors(const ImageWords& readBack);

    // ---- the transfer history (window/transfer/TargetCommands.cpp) ---------
    // How the transfers keep their records: in the history beside the INI
    // file, made on first use; a history that cannot be kept is told once
    // on standard error, and never changes the transfer.
    Workbench::RecordKeeping TransferRecordKeeping();
    History::Log& RecordLog();
    std::unique_ptr<History::Log> Records;

    // ---- target link (window/transfer/) ------------------------------------
    void InitLink(); // constructor hook, before FormCreate
    void ClosePort();
    // The window's part in a connect, a Read or a Write: the status line,
    // the version shown, the progress and the boxes of a failure.
    Session::Callbacks LinkCallbacks();
    // The COM name of port `index` of the list; empty for none.
    QString PortName(int index) const;
    void ShowOpenFailure(int index, const QString& message, int failure, const QString& reason);
    void ShowBlockProgress(const QString& actionWord, int address);
    // Port name `index` of the list as a transfer names and opens it.
    Workbench::Port TransferPort(int index) const;
    // What a Read asks of the window: the words taken in and checked, the
    // description shown and the saved project under it.
    Workbench::ReadInputs ReadSteps();
    // The window's part in a Read: LinkCallbacks, the settings erased and
    // the description shown in the pause before the first block, and what
    // the window showed before put back when the read falls silent.
    Session::Callbacks ReadCallbacks();
    // A transfer's report drawn: the marks, the screen state, the boxes.
    void ShowReadReport(const Workbench::ReadReport& report);
    void ShowWriteReport(const Workbench::WriteReport& report);
    void ShowReportBox(Workbench::Box box, const QString& text, const QString& details);
    // With ReadBeforeWrite: the read before a Write of the window's
    // settings to `port`, and the question when the device holds other
    // settings than the saved project; true when the Write may go on.
    bool ReadBeforeWriteAllows(const Workbench::Port& port);
    // The saved project of `image`'s description as its file holds it now.
    std::optional<Workbench::SavedProject> SavedProjectOf(const ImageWords& image) const;
    // "The History page shows the record of this read." for a record kept,
    // when the window has the page; empty otherwise.
    QString HistoryPageNote(const History::AppendOutcome& kept) const;
    void ShowImageDescription();
    // Puts back what the window showed before a Read: the project of
    // SavedDescription, or the default settings.
    void RestoreAfterRead();
    // The folder of the INI file, ending with "/": a relative [Ports]
    // entry is taken from it.
    QString IniFolder() const;
    // The device that port name `index` of the list stands for.
    QString PortDevice(int index) const;
    // The port chosen in the list, its [Ports] mapping read again first: a
    // port about to be opened stands for the device the file names now.
    int PortToOpen();
    void ShowPortDevice();
    // The details for the box of a failed open of port name `index` of the
    // list: `failure` is the open's code (a Wire::OpenCode, or the port
    // layer's own number), `reason` the port layer's words for it.
    QString OpenFailureDetails(int index, int failure, const QString& reason) const;
    void InstallPortListTips();
    void RefreshPortListTips();

    // ---- project store (window/projects/) ----------------------------------
    void InitProjects(); // constructor hook, before FormCreate
    // newFile: the file must not exist yet (NameTaken when it does).
    ProjectWriteStatus WriteProjectFile(const QString& path, bool newFile = false);
    // The same write without a box: the caller shows its outcome
    // (ShowWriteOutcome) once it holds nothing another program waits for.
    ProjectWriteOutcome WriteProjectFileQuietly(const QString& path, bool newFile = false);
    void ShowWriteOutcome(const ProjectWriteOutcome& written);
    // Save's look at the folder and its write, one step against every other
    // program that writes projects into the folder (FolderLock); no box.
    SaveAttempt SaveUnderFolderLock(const QString& description, int edited, bool editing);
    // The window after a Save that wrote nothing, as it was before Save.
    void ResumeAfterFailedSave(::ScreenState before, int32_t highestBefore);
    // The window after a Save that wrote: the list, showing the project.
    void ShowSavedProject(const QString& description);
    // The box of a Save refused before anything is looked at; false then.
    bool SaveAllowed(const QString& description, int edited);
    // The details of a box about a description another project holds: the
    // file it is saved in (`file`: the entry's file name), or nothing.
    QString HolderDetails(const QString& file) const;
    ProjectReadStatus ReadProjectFile(const QString& path, bool listedRegular = false);
    // What a read of the project file at path came to, taken into the
    // ProjectImage and CurrentProjectFile, the user told of a failure.
    ProjectReadStatus TakeProjectRead(const QString& path, const ProjectReadOutcome& read);
    void ScanProjects();
    int FindProject(const QString& description) const;
    int ProjectCount() const;
    QString ProjectFileOf(int position) const;
    void LoadProjectImage(int position);
    void AddProject(const QString& description, const QString& fileName);
    void RenameProject(int position, const QString& description);
    // Makes entries of the projects other programs added to the folder since
    // the last look (the catalogue's TakeAddedFiles); before the list opens.
    void TakeUpAddedProjects();
    // The steps of New, Edit and Save: a change begun, the next new file's
    // name (the catalogue's Highest raised to its number), the entry of a file,
    // and what Save's look at the folder found, taken up by the catalogue.
    void BeginChange(::ScreenState state, const QString& status);
    // The settings of the pages' image shown as a project: the data view, the
    // pages drawn and checked, the title, the enables and the master
    // page's dependants.
    void ShowSetupImage();
    // listed: the names of the folder that could be the new one
    // (ProjectNames::CouldBeNewFileName), from a look just taken; without
    // it the folder is listed.
    QString NewProjectFileName(const std::vector<std::u16string>* listed = nullptr);
    ProjectNames::NewFile NextProjectFile(const std::vector<std::u16string>* listed = nullptr) const;
    int EntryOfFile(const QString& name) const;
    void TakeUpFolderChange(const FolderChange& change, int edited);

    // ---- printing (window/print/) ------------------------------------------
    void InitPrint(); // constructor hook, before FormCreate
    // The texts of the description and the setting lists and the states of
    // the check boxes as the window shows them; the footer lines and the
    // printer's values are left for the job to fill in.
    PrintPage ShownPrintPage() const;
    bool RunPrintDialog(QPrinter& printer);
    // The page as the window shows it printed on the printer the dialog
    // set up, the job's end told: the restore timer started, or the box
    // of what went wrong.
    void RunPrintJob(QPrinter& printer);
    QString ProposedPrintFile() const;
    void RestorePrintControls();
    void ReportPrintError(const QPrinter& printer, const QString& details = QString());
    // ---- the History page (window/history/) --------------------------------
    // Gives the page what it takes from the window, or, with [Setup]
    // History=0, takes its tab and its page away.
    void InitHistory();
    // The page, its tab and its Exit button taken out of the window.
    void RemoveHistoryPage();
    // The page of the form; null once it is taken away.
    HistoryPage* ShownHistoryPage() const;
    // The Master page brought to the front.
    void ShowMasterTab();
    // The file a commissioning record is saved in, as the user chose it
    // (`proposed` offered first); empty when the user cancelled.
    QString AskRecordFileName(const QString& proposed);
    // After a Read or a Write (its own boxes done): the page read again.
    void HistoryTransferEnded();
    // A record's image as a new project, to be saved and written back.
    void OpenRecordAsProject(const ImageWords& image);
};
