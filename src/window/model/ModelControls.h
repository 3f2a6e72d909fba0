// Control helpers shared by the parameter model's window handlers.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QString>

#include <array>

#include "core/model/ParameterCatalogue.h"
#include "window/ModelState.h"

namespace ModelControls
{

inline QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The selected choice of a setting list, -1 when it has no selection.
inline int SelectedChoice(const ModelState& model, int setting)
{
    const int index = model.Lists[size_t(setting)]->currentIndex();
    const int choices = int(model.Settings[size_t(setting)].Choices.size());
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

} // namespace ModelControls
