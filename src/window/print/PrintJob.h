// What a print job takes from the window: the page's texts and check
// boxes.
#pragma once

#include "core/printout/PrintLayout.h"
#include "io/PrintTexts.h"

class TMVQ40Setup;

// The texts of the description and the setting lists and the states of
// the check boxes as the window shows them; the footer lines and the
// printer's values are left for the job to fill in.
PrintPage PrintPageOf(const TMVQ40Setup& window);
