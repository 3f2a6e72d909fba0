// The setting controls and the transfer's progress as a screen reader
// reads them: each list and check box labelled by its group caption and its
// own caption (the labelled-by relation, read before the control's value),
// a list named by the value it shows, a check box by its caption; the
// progress value a progress bar with its percentage, labelled by its
// caption.
#pragma once

#include <QList>

class QLabel;
class QWidget;

// `control` (a QComboBox or a QCheckBox) is labelled by `labels`, in this
// order, and by nothing else.
void LabelForReaders(QWidget* control, const QList<QLabel*>& labels);

// `value` shows the progress as "37%"; readers get it as a progress bar
// from 0 to 100, labelled by `caption`.
void ProgressForReaders(QLabel* value, QLabel* caption);

// `caption` labels, for readers, exactly the controls that name it among
// their labels.
void CaptionForReaders(QLabel* caption);
