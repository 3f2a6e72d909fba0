// Window operations of the project store.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::InitProjects() {}
void TMVQ40Setup::WriteProjectFile(const QString&) {}
TMVQ40Setup::ReadResult TMVQ40Setup::ReadProjectFile(const QString&) { return ReadResult::Unreadable; }
void TMVQ40Setup::ScanProjects() {}
int TMVQ40Setup::FindProject(const QString&) const { return -1; }
int TMVQ40Setup::ProjectCount() const { return ui->CmbBoxDescription->count(); }
QString TMVQ40Setup::ProjectFileOf(int) const { return {}; }
void TMVQ40Setup::LoadProjectImage(int) {}
void TMVQ40Setup::AddProject(const QString&, const QString&) {}
void TMVQ40Setup::RenameProject(int, const QString&) {}
void TMVQ40Setup::CmbBoxDescriptionChange() {}
void TMVQ40Setup::ButtonProjectNewClick() {}
void TMVQ40Setup::ButtonProjectEditClick() {}
void TMVQ40Setup::ButtonProjectCancelClick() {}
void TMVQ40Setup::ButtonProjectSaveClick() {}
