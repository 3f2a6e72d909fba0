// The window's message boxes: the interface the window shows them through
// (a test gives its own) and the program's QMessageBox boxes
// (MessageBoxDialogs.cpp).
#pragma once

#include <QString>

class QWidget;

// Message boxes with one OK button (a question: Yes and Cancel) and
// text-only buttons. `details`, when
// not empty, is more for the user to read on request (the box's "Show
// Details..." part); the text itself is always the box's message.
class IDialogs
{
  public:
    enum class Kind { Error, Information, Question };
    virtual ~IDialogs() = default;
    virtual void ErrorBox(const QString& text, const QString& details) = 0;
    virtual void InfoBox(const QString& text, const QString& details) = 0;
    // A question with Yes and Cancel: true for Yes. A seam that cannot ask
    // answers Cancel, so that nothing is done on nobody's word.
    virtual bool QuestionBox(const QString& text, const QString& details)
    {
        static_cast<void>(text);
        static_cast<void>(details);
        return false;
    }
};

// The dialogs the program shows: QMessageBox, modal, one OK button.
class MessageBoxDialogs final : public IDialogs
{
  public:
    explicit MessageBoxDialogs(QWidget* owner) : Owner(owner) {}
    void ErrorBox(const QString& text, const QString& details) override;
    void InfoBox(const QString& text, const QString& details) override;
    bool QuestionBox(const QString& text, const QString& details) override;

  private:
    QWidget* Owner;
};
