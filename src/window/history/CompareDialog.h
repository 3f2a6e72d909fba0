// The dialog of Compare...: a record against a project file or another
// record, the settings that differ listed as the Read boxes' details list
// them, and printed on request.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QPlainTextEdit;

class CompareDialog : public QDialog
{
    Q_OBJECT
  public:
    // `choices`: what the record may be compared with, in the order of the
    // list; `linesOf` gives the lines for choice n, `print` prints them.
    CompareDialog(const QString& title, const QStringList& choices, std::function<QStringList(int)> linesOf,
                  std::function<void(const QStringList&)> print, QWidget* parent);
    QStringList Lines() const { return Shown; }

  private:
    void Show(int choice);
    QComboBox* With = nullptr;
    QPlainTextEdit* Text = nullptr;
    std::function<QStringList(int)> LinesOf;
    QStringList Shown;
};
