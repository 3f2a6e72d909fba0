// The pages of a record's image, the same in the window's History page and
// in the command line's print and record. Qt Core.
#pragma once

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/printout/PrintLayout.h"

namespace Workbench
{

// The page as the window shows the image: each list's choice text (empty
// where no choice matches, as a list without a selection), the boxes, the
// description. The footer is left for the printer to fill in.
PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image);

} // namespace Workbench
