// Window operations of the serial link and the target session.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::InitLink() {}
bool TMVQ40Setup::OpenPort(bool) { return false; }
void TMVQ40Setup::ClosePort() {}
void TMVQ40Setup::SendCommand(const QString&) {}
void TMVQ40Setup::TimerReceiveTimer() { TimerReceive->stop(); }
void TMVQ40Setup::TimerTransmitTimer() { TimerTransmit->stop(); }
void TMVQ40Setup::Pause(int) {}
void TMVQ40Setup::AwaitReply(int) {}
void TMVQ40Setup::AwaitExchange() {}
bool TMVQ40Setup::ConnectTarget(bool) { return false; }
bool TMVQ40Setup::ExchangeBlock(const QString&, const QString&, int, int) { return false; }
void TMVQ40Setup::ShowBlockProgress(const QString&, int) {}
