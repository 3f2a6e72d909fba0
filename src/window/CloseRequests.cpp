// Close requests from the window manager and from signals: carried out as
// the Exit buttons do, but never while a Read or Write runs. A device left
// with half of its blocks written holds a mix of two settings; so a close
// asked for meanwhile waits until the transfer has ended, and the box about
// its trace, when one follows it, is answered.
#include <QApplication>
#include <QDialog>
#include <QEvent>

#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"

namespace
{

// How often a held close looks whether the transfer has ended.
constexpr int WatchMs = 20;

void Answer(QDialog* dialog)
{
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

// Answers every dialog as it is shown.
class BoxAnswerer final : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                Answer(dialog);
        return false;
    }
};

} // namespace

bool TMVQ40Setup::HoldClose()
{
    if (TargetActivity == TargetActivity::TargetIdle && !LineTraceBoxOpen)
        return false;
    CloseRequestState& c = CloseRequests;
    if (TargetActivity == TargetActivity::TargetReading)
        c.DuringRead = true;
    if (!c.Watch) {
        c.Watch = std::make_unique<QTimer>();
        c.Watch->setInterval(WatchMs);
        connect(c.Watch.get(), &QTimer::timeout, this, [this] {
            if (TargetActivity != TargetActivity::TargetIdle || LineTraceBoxOpen)
                return;
            CloseRequests.Watch->stop();
            ButtonExitClick();
        });
    }
    c.Watch->start();
    return true;
}

void TMVQ40Setup::CloseBySignal(int)
{
    if (Closing)
        return;
    CloseRequestState& c = CloseRequests;
    if (!c.BoxAnswerer) {
        c.BoxAnswerer = std::make_unique<BoxAnswerer>();
        qApp->installEventFilter(c.BoxAnswerer.get());
    }
    // A box already waiting for its OK is answered too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            Answer(dialog);
    if (HoldClose())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!Closing)
            ButtonExitClick();
    });
}

QString TMVQ40Setup::DescriptionAtClose() const
{
    const DescriptionComboBox* box = DescriptionBox();
    const int selected = box->mode() == DescriptionComboBox::ListMode ? box->currentIndex() : -1;
    if (selected >= 0)
        return box->itemText(selected);
    // Closed during a Read that did not end on a saved project: the project
    // shown when the Read began is the one to come back at the next start.
    if (CloseRequests.DuringRead)
        return CloseRequests.ReadStartDescription;
    return {};
}
