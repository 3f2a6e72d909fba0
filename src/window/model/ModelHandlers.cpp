// Window operations of the parameter model: filling and defaulting the
// setting controls, and the conversions between the controls and the image.
#include <QHeaderView>
#include <QSignalBlocker>

#include <vector>

#include "core/model/DataView.h"
#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"
#include "io/Regional.h"
#include "window/SettingControls.h"
#include "window/model/ModelControls.h"

using namespace ModelControls;

std::array<QCheckBox*, TMVQ40Setup::CheckBoxCount> TMVQ40Setup::AllCheckBoxes() const
{
    std::array<QCheckBox*, CheckBoxCount> boxes{};
    size_t n = 0;
    for (const auto& relay : Model.RelayBoxes)
        for (QCheckBox* box : relay)
            boxes[n++] = box;
    boxes[n++] = ui->ChkBoxCalibrate;
    boxes[n++] = ui->ChkBoxDynEnb;
    return boxes;
}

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
            list->addItem(Text(choice.Text));
    }
}

void TMVQ40Setup::SelectDefaultChoices()
{
    for (int id = 0; id < SettingCount; ++id)
        SelectText(Model.Lists[size_t(id)], Text(Model.Settings[size_t(id)].Default));
}

void TMVQ40Setup::ClearCheckBoxes()
{
    // Each box that changes runs its click handler, which re-encodes its page.
    for (QCheckBox* box : AllCheckBoxes())
        box->setChecked(false);
}

void TMVQ40Setup::BlankSettings()
{
    SetupImage.fill(ErasedWord);
    FillDataMarks(DataCellMarks, 1);
    for (QComboBox* list : Model.Lists)
        list->setCurrentIndex(-1);
    SettingsInvalid = true;
    ClearCheckBoxes();
}

void TMVQ40Setup::LoadDefaultSettings()
{
    SetupImage = DefaultImage(Model.Settings);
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
    SettingsInvalid = false;
    // No setting handler may run while the controls are filled.
    std::vector<QSignalBlocker> suspended;
    suspended.reserve(Model.Lists.size() + CheckBoxCount);
    for (QComboBox* list : Model.Lists)
        suspended.emplace_back(list);
    for (QCheckBox* box : AllCheckBoxes())
        suspended.emplace_back(box);

    auto decodeList = [this](int id) {
        const Setting& setting = Model.Settings[size_t(id)];
        QComboBox* list = Model.Lists[size_t(id)];
        const int choice = ChoiceOfImage(setting, SetupImage);
        if (choice < 0) {
            list->setCurrentIndex(-1);
            SettingsInvalid = true;
        } else if (!SelectText(list, Text(setting.Choices[size_t(choice)].Text))) {
            SettingsInvalid = true;
        }
    };

    for (int id = 0; id < MasterSettingCount; ++id)
        decodeList(id);
    ui->ChkBoxCalibrate->setChecked(SetupImage[CalibrateWord] == CalibrationMarker);
    ui->ChkBoxDynEnb->setChecked(SetupImage[DynEnbWord] == CalibrationMarker);
    for (int relay = 0; relay < RelayCount; ++relay) {
        const int function = RelayFunctionSetting(relay);
        decodeList(function);
        const uint16_t word = SetupImage[size_t(RelayWord(relay))];
        for (int box = 0; box < RelayBoxCount; ++box)
            Model.RelayBoxes[size_t(relay)][size_t(box)]->setChecked((word & RelayBoxMask(box)) != 0);
        for (int timer = function + 1; timer <= function + 3; ++timer)
            decodeList(timer);
    }
}

void TMVQ40Setup::CheckSettings()
{
    bool anyUnselected = false;
    for (QComboBox* list : Model.Lists)
        anyUnselected = anyUnselected || list->currentIndex() < 0;
    SettingsInvalid = SettingsAreInvalid(anyUnselected, ui->ChkBoxCalibrate->isChecked(), ui->ChkBoxDynEnb->isChecked(),
                                         ui->CmbBoxPhShift->currentText().toStdU16String(),
                                         ui->CmbBoxFreqDfDt->currentText().toStdU16String());
    RefreshDataView();
}
