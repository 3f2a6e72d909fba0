// The small dialog of Record...: the engineer's name and notes for a
// commissioning record, and whether it is saved as PDF or printed.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class RecordDialog : public QDialog
{
    Q_OBJECT
  public:
    enum Choice { Cancelled, SaveAsPdf, Print };
    // `title`: the record it is about ("Commissioning record of record 12").
    RecordDialog(const QString& title, QWidget* parent);
    QString By() const;
    QString Note() const;
    Choice Chosen() const { return Made; }

  private:
    QLineEdit* Engineer = nullptr;
    QPlainTextEdit* Notes = nullptr;
    Choice Made = Cancelled;
};
