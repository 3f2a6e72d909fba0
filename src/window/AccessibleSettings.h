// The window as a screen reader reads it: the main window a frame named by
// its title; each setting list and check box labelled by its group caption
// and its own caption (the labelled-by relation, read before the control's
// value), a list named by the value it shows, a check box by its caption;
// a status value named by what it shows and labelled by its caption; the
// progress value a progress bar with its percentage, labelled by its
// caption; the tabs by their names without the blanks they are drawn with;
// the text field of a list that takes typed text by the list's caption.
#pragma once

#include <QList>

class QComboBox;
class QLabel;
class QTabBar;
class QWidget;

// `window`, a top-level widget, is read as a frame (the role of a main
// window), named by its title.
void FrameForReaders(QWidget* window);

// `control` (a QComboBox or a QCheckBox) is labelled by `labels`, in this
// order, and by nothing else.
void LabelForReaders(QWidget* control, const QList<QLabel*>& labels);

// `value` shows the progress as "37%"; readers get it as a progress bar
// from 0 to 100, labelled by `caption`.
void ProgressForReaders(QLabel* value, QLabel* caption);

// `value` shows a status ("?" while it is not known); readers get it named
// by what it shows, labelled by `caption`.
void StatusForReaders(QLabel* value, QLabel* caption);

// `caption` labels, for readers, exactly the controls that name it among
// their labels.
void CaptionForReaders(QLabel* caption);

// Each tab of `tabs` is named by its text without its accelerator and the
// blanks around it ("    Relay &1    " is "Relay 1"). For the tabs there
// are when it is called.
void TabsForReaders(QTabBar* tabs);

// The text field `list` has while it takes typed text (an editable
// QComboBox makes and drops it as it is made editable or not) is named by
// `caption`'s text, as the list itself is.
void FieldForReaders(QComboBox* list, QLabel* caption);
