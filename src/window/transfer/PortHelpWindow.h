// The port help in the window: the details shown with the message box of a
// port that cannot be opened, and a tooltip on each item of the port list.
#pragma once

#include <QString>

class TMVQ40Setup;

// The details for the box of a failed open of port name `index` of the
// list: `failure` is the open's code (a Wire::OpenCode, or the port layer's
// own number), `reason` the port layer's words for it.
QString OpenFailureDetails(const TMVQ40Setup& window, int index, int failure, const QString& reason);

// Gives each item of CmbBoxPort a tooltip with the device it stands for and
// whether that device is present, brought up to date whenever the list
// opens.
void InstallPortListTips(TMVQ40Setup& window);
void RefreshPortListTips(TMVQ40Setup& window);
