// The window's message boxes: the interface the window shows them through
// (a test gives its own) and the program's QMessageBox boxes
// (MessageBoxDialogs.cpp).
#pragma once

#include <QString>

class QWidget;

// Message boxes with one OK button and text-only buttons. `details`, when
// not empty, is more for the user to read on request (the box's "Show
// Details..." part); the text itself is always the box's message.
class IDialogs
{
  public:
    enum class Kind { Error, Information };
    virtual ~IDialogs() = default;
    virtual void ErrorBox(const QString& text, const QString& details) = 0;
    virtual void InfoBox(const QString& text, const QString& details) = 0;
};

// The dialogs the program shows: QMessageBox, modal, one OK button.
class MessageBoxDialogs final : public IDialogs
{
  public:
    explicit MessageBoxDialogs(QWidget* owner) : Owner(owner) {}
    void ErrorBox(const QString& text, const QString& details) override;
    void InfoBox(const QString& text, const QString& details) override;

  private:
    QWidget* Owner;
};
