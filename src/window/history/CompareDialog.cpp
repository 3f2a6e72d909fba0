#include "window/history/CompareDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

CompareDialog::CompareDialog(const QString& title, const QStringList& choices, std::function<QStringList(int)> linesOf,
                             std::function<void(const QStringList&)> print, QWidget* parent)
    : QDialog(parent), LinesOf(std::move(linesOf))
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(title);
    With = new QComboBox(this);
    With->setObjectName(QStringLiteral("CmbBoxCompareWith"));
    With->addItems(choices);
    auto* withLabel = new QLabel(QStringLiteral("&Against:"), this);
    withLabel->setObjectName(QStringLiteral("LabelCompareWith"));
    withLabel->setBuddy(With);
    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("MemoCompareLines"));
    Text->setReadOnly(true);
    Text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text->setTabChangesFocus(true);
    Text->setAccessibleName(QStringLiteral("Differences"));
    auto* textLabel = new QLabel(QStringLiteral("&Differences:"), this);
    textLabel->setObjectName(QStringLiteral("LabelCompareLines"));
    textLabel->setBuddy(Text);

    auto* printButton = new QPushButton(QStringLiteral("&Print..."), this);
    printButton->setObjectName(QStringLiteral("ButtonComparePrint"));
    printButton->setAccessibleName(QStringLiteral("Print"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("ButtonCompareClose"));
    for (QPushButton* button : {printButton, close})
        button->setAutoDefault(false);
    connect(printButton, &QPushButton::clicked, this, [this, print] {
        if (print && !Shown.isEmpty())
            print(Shown);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(With, &QComboBox::currentIndexChanged, this, &CompareDialog::Show);

    auto* grid = new QGridLayout(this);
    grid->addWidget(withLabel, 0, 0);
    grid->addWidget(With, 0, 1);
    grid->addWidget(textLabel, 1, 0, 1, 2);
    grid->addWidget(Text, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(600, 320);
    printButton->setEnabled(!choices.isEmpty());
    if (choices.isEmpty())
        Text->setPlainText(QStringLiteral("There is no project file and no other record with an image to compare "
                                          "with."));
    else
        Show(0);
}

void CompareDialog::Show(int choice)
{
    Shown = choice >= 0 && LinesOf ? LinesOf(choice) : QStringList();
    Text->setPlainText(Shown.join(u'\n'));
}
