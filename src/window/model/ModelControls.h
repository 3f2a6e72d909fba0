// Control helpers shared by the parameter model's window handlers.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QString>

#include <array>

#include "core/model/ParameterCatalogue.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace ModelControls
{

inline QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The selected choice of a setting list, -1 when it has no selection.
inline int SelectedChoice(const TMVQ40Setup& w, int setting)
{
    const int index = w.Model.Lists[size_t(setting)]->currentIndex();
    const int choices = int(w.Model.Settings[size_t(setting)].Choices.size());
    return index >= 0 && index < choices ? index : -1;
}

// Selects the first item whose text equals the text, letter case ignored;
// without such an item the list is left without a selection.
inline bool SelectText(QComboBox* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            list->setCurrentIndex(i);
            return true;
        }
    }
    list->setCurrentIndex(-1);
    return false;
}

inline constexpr int CheckBoxCount = RelayCount * RelayBoxCount + 2;

// The 22 check boxes: relay 1 and relay 2 in bit order, then Calibrate and
// Dynamic.
inline std::array<QCheckBox*, CheckBoxCount> AllCheckBoxes(const TMVQ40Setup& w)
{
    std::array<QCheckBox*, CheckBoxCount> boxes{};
    size_t n = 0;
    for (const auto& relay : w.Model.RelayBoxes)
        for (QCheckBox* box : relay)
            boxes[n++] = box;
    boxes[n++] = w.ui->ChkBoxCalibrate;
    boxes[n++] = w.ui->ChkBoxDynEnb;
    return boxes;
}

} // namespace ModelControls
