// The records of the transfers, built in one place for the window and the
// command line from what the device session returned: a read, a verify
// (a read compared with a project file), a write's started record and its
// outcome. The words of an outcome come from here only, so that the same
// transfer reads the same in the records of both programs. Qt Core.
#pragma once

#include <QString>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingNames.h"
#include "history/History.h"

namespace Session
{
struct ReadResult;
struct WriteResult;
} // namespace Session

namespace History
{

// The settings of two images by name, as the window names them: the
// calibration boxes by their names when the window shows them for either
// image (`calibrateOption`: the INI file's switch Calibrate), else words
// 30 and 31 as words.
ImageNames NamesFor(const Catalogue& settings, bool calibrateOption, const ImageWords& first, const ImageWords& second);

// What names the settings in a transfer's record.
struct Naming {
    const Catalogue& Settings;
    bool CalibrateOption = false;
};

// A read: "read" with the image read; failed, with the session's message
// and no image, when not every block came in.
Transfer ReadRecord(const Session::ReadResult& read);

// A verify: the device read and compared, word 0 to word 127, with the
// project file `projectFile` holding `file`. "verified"; the verify errors
// by setting, from the file's value to the device's; failed when the read
// failed or found the device blank (`blankText`: the program's words for
// it). The image is the device's.
Transfer VerifyRecord(const Session::ReadResult& read, const ImageWords& file, const QString& projectFile,
                      const Naming& naming, const QString& blankText);

// The first record of a write, appended before its first block (so on a
// unit of the supported version): the image meant, from `projectFile`
// (empty when it is no saved file), outcome "started". `id` names the write in both its records; `asFound` is the id
// of the read of the device just before it, empty when there is none.
Transfer WriteStartedRecord(const ImageWords& image, const QString& projectFile, const QString& id,
                            const QString& asFound);

// The record of the write's outcome, with the same id: "written and
// verified"; the verify errors by setting, from the value written to the
// value read back, when every block was written and read back; else
// failed with the session's message (the verify errors found before a
// verify fell silent included). It keeps the image meant and, when the
// verify read every word, the image read back.
Transfer WriteRecord(const Session::WriteResult& written, const ImageWords& image, const QString& projectFile,
                     const QString& id, const QString& asFound, const Naming& naming);

// What the details of a read kept as `read` say of the device's latest
// write when that write did not finish (and no read came after it); empty
// otherwise, and when the read was not kept. The log is read from its end
// only as far back as the device's latest read or write.
QString UnfinishedWriteNoteFor(const AppendOutcome& read);

} // namespace History
