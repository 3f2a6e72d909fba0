/*
 * Asks for a name and notes and remembers which button ended the dialog; saving and printing are
 * left to the caller. Save and print set Made and then accept, while cancelling rejects and leaves
 * Made at Cancelled. The caller reads Chosen, By and Note after the dialog has closed.
 */
#include "window/history/RecordDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

RecordDialog::RecordDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecordDialog"));
    setWindowTitle(title);
    Engineer = new QLineEdit(this);
    Engineer->setObjectName(QStringLiteral("EditRecordBy"));
    Notes = new QPlainTextEdit(this);
    Notes->setObjectName(QStringLiteral("MemoRecordNotes"));
    // Tab moves on to the buttons instead of typing a tab into the notes.
    Notes->setTabChangesFocus(true);
    auto* byLabel = new QLabel(QStringLiteral("Engineer's &name:"), this);
    byLabel->setObjectName(QStringLiteral("LabelRecordBy"));
    // The buddy gives the label's mnemonic its target: Alt+N focuses the name field.
    byLabel->setBuddy(Engineer);
    auto* notesLabel = new QLabel(QStringLiteral("N&otes:"), this);
    notesLabel->setObjectName(QStringLiteral("LabelRecordNotes"));
    notesLabel->setBuddy(Notes);
    Engineer->setAccessibleName(QStringLiteral("Engineer's name"));
    Notes->setAccessibleName(QStringLiteral("Notes"));

    auto* save = new QPushButton(QStringLiteral("&Save as PDF..."), this);
    save->setObjectName(QStringLiteral("ButtonRecordSave"));
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    print->setObjectName(QStringLiteral("ButtonRecordPrint"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ButtonRecordCancel"));
    for (QPushButton* button : {save, print, cancel}) {
        // Buttons in a QDialog are auto-default, so one with the focus would take over Enter; with
        // this off, save stays the default.
        button->setAutoDefault(false);
        // "&Save as PDF..." is announced as "Save as PDF".
        button->setAccessibleName(button->text().remove(u'&').remove(QStringLiteral("...")));
    }
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] {
        // Set before accept(), so the choice is in place when the dialog's result is signalled.
        Made = SaveAsPdf;
        accept();
    });
    connect(print, &QPushButton::clicked, this, [this] {
        Made = Print;
        accept();
    });
    // Escape and the title bar's close button end in reject() too.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(byLabel, 0, 0);
    grid->addWidget(Engineer, 0, 1);
    grid->addWidget(notesLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(Notes, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(420, 220);
}

// The text as typed, not trimmed; it may be empty.
QString RecordDialog::By() const
{
    return Engineer->text();
}

QString RecordDialog::Note() const
{
    return Notes->toPlainText();
}
