// Test support: a main window living in a temporary program folder, with
// message boxes recorded instead of shown.
#pragma once

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "support/WindowProbe.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

struct RecordedBox {
    IDialogs::Kind Kind;
    QString Text;
    QString Details;
};

class RecordingDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString& text, const QString& details) override
    {
        Boxes.append({Kind::Error, text, details});
        if (Shown)
            Shown(Boxes.last());
    }
    void InfoBox(const QString& text, const QString& details) override
    {
        Boxes.append({Kind::Information, text, details});
        if (Shown)
            Shown(Boxes.last());
    }
    // A question is answered with Answer (Cancel unless a test says Yes).
    bool QuestionBox(const QString& text, const QString& details) override
    {
        Boxes.append({Kind::Question, text, details});
        if (Shown)
            Shown(Boxes.last());
        return Answer;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const RecordedBox& box : Boxes)
            texts << box.Text;
        return texts;
    }
    QList<RecordedBox> Boxes;
    bool Answer = false;
    // Called as each box is shown, while the program waits for its OK.
    std::function<void(const RecordedBox&)> Shown;
};

// A program folder with its INI file; windows made from it record their
// message boxes in Dialogs.
class TestFolder
{
  public:
    TestFolder() : Dialogs(std::make_shared<RecordingDialogs>()) {}
    QString Dir() const { return Temp.path() + QLatin1Char('/'); }
    QString Ini() const { return Dir() + QStringLiteral("MVQ40SETUP.INI"); }
    void WriteIni(const QByteArray& content) const { WriteFile(Ini(), content); }
    static void WriteFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    Environment Env() const
    {
        Environment env;
        env.ProgramDirectory = Dir();
        env.IniPath = Ini();
        env.Dialogs = Dialogs;
        env.DecimalSeparator = QLatin1Char('.');
        env.LongDateFormat = QStringLiteral("dddd, d MMMM yyyy");
        env.LongTimeFormat = QStringLiteral("HH:mm:ss");
        // The window's own pages; a test of the History page asks for it.
        env.HistoryPage = false;
        return env;
    }
    std::unique_ptr<TMVQ40Setup> Open() const { return std::make_unique<TMVQ40Setup>(Env()); }
    std::unique_ptr<TMVQ40Setup> Open(const Environment& env) const { return std::make_unique<TMVQ40Setup>(env); }

    QTemporaryDir Temp;
    std::shared_ptr<RecordingDialogs> Dialogs;
};
