// The outputs of the commands that write something other than a project
// (export's table, print's and record's PDF): never a project file.
#pragma once

#include <QString>
#include <QStringList>

// Why `output` may not be written by a command that reads `inputs`: it is
// named like a project file (".DHX" in any letter case, itself or the file
// a link under it leads to), or it is one of the command's own inputs (the
// same file, by whatever name). Empty when it may be written. Nothing is
// opened or changed.
QString ProjectOutputRefusal(const QString& output, const QStringList& inputs);
