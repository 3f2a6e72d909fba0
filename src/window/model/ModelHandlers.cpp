// Window operations of the parameter model: filling the setting controls,
// and the steps of the pages' state (Model.Pages) that the window's code
// takes: defaults, blank, decoding the image and its check.
#include <QHeaderView>

#include "core/model/DataView.h"
#include "core/model/SetupImage.h"
#include "io/Regional.h"
#include "window/SettingControls.h"

void TMVQ40Setup::InitModel()
{
    Ui::TMVQ40Setup& f = *ui;
    for (const SettingControls::ListControl& list : SettingControls::Lists)
        Model.Lists[size_t(list.List)] = f.*list.Control;
    for (const SettingControls::BoxControl& box : SettingControls::Boxes)
        if (box.Relay >= 0)
            Model.RelayBoxes[size_t(box.Relay)][size_t(box.Box)] = f.*box.Control;
    Model.RelayPanels = {f.PanelRelay1, f.PanelRelay2};

    // The data grid: fixed cells of 45 x 18 pixels without lines.
    QTableWidget* grid = f.StringGridData;
    grid->setShowGrid(false);
    grid->setWordWrap(false);
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    grid->horizontalHeader()->setDefaultSectionSize(45);
    grid->verticalHeader()->setDefaultSectionSize(18);
}

void TMVQ40Setup::FillPortList()
{
    for (std::string_view name : PortNames)
        ui->CmbBoxPort->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    ui->CmbBoxPort->setCurrentIndex(0);
}

void TMVQ40Setup::FillChoiceLists()
{
    if (!Model.SeparatorRead) {
        Model.DecimalSeparator = UserDecimalSeparator(Env.DecimalSeparator);
        Model.SeparatorRead = true;
    }
    Model.Settings = LocalizedCatalogue(Model.DecimalSeparator);
    for (int id = 0; id < SettingCount; ++id) {
        QComboBox* list = Model.Lists[size_t(id)];
        list->clear();
        for (const Choice& choice : Model.Settings[size_t(id)].Choices)
            list->addItem(QString::fromStdU16String(choice.Text));
    }
}

void TMVQ40Setup::SelectDefaultChoices()
{
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.SelectDefaults();
    DrawPages(before);
}

void TMVQ40Setup::ClearCheckBoxes()
{
    // Each box that changes runs its handler, which re-encodes its page.
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.UncheckAll();
    DrawPages(before);
}

void TMVQ40Setup::BlankSettings()
{
    FillDataMarks(DataCellMarks, 1);
    SettingsInvalid = true;
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.Blank();
    DrawPages(before);
}

void TMVQ40Setup::LoadDefaultSettings()
{
    Model.Pages.Image() = DefaultImage(Model.Settings);
    FillDataMarks(DataCellMarks, 0);
    SettingsInvalid = false;
    DecodeSetupImage();
    CheckSettings();
}

void TMVQ40Setup::LoadDefaultProjectImage()
{
    ProjectImage = DefaultImage(Model.Settings);
}

void TMVQ40Setup::DecodeSetupImage()
{
    // No handler runs while the controls show the image.
    const SettingEdits::HandlerRuns before = TakePageControls();
    SettingsInvalid = !Model.Pages.Decode();
    DrawPages(before);
}

void TMVQ40Setup::CheckSettings()
{
    TakePageControls();
    SettingsInvalid = Model.Pages.Invalid();
    RefreshDataView();
}
