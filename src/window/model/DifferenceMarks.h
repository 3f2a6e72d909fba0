// Which settings a Read or a verify found different, by name: the details
// of their message boxes, and marks on the controls of the pages (a frame
// and a tooltip with the saved project's value) until the settings are
// saved, another project is loaded or the next Read or Write begins.
#pragma once

#include <QString>

#include "core/model/ImageWords.h"

class TMVQ40Setup;

// At the end of a Read, with the device's data in SetupImage: marks every
// control whose value differs from the saved project of the description in
// ProjectImage (when `same` is false) or is out of range, and returns the
// details for the Read's box, one line a setting ("Master / Voltage / Min.
// limit: -5 % (project 0007.DHX) -> -7 % (device)"); empty, and no mark,
// when the device holds the project unchanged and every value is valid.
QString MarkReadDifferences(TMVQ40Setup& w, bool same);

// The details of a verify that found errors: each setting whose words read
// back differently from SetupImage, with the value written and the value
// read back.
QString VerifyDetails(const TMVQ40Setup& w, const ImageWords& readBack);

// Takes every mark off the pages and gives the controls their tooltips back.
void ClearDifferenceMarks(TMVQ40Setup& w);
