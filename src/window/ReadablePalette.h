// The window's colours as its palette gives them, made readable where the
// style's own would not be: the disabled controls of review mode, the status
// panel, the Data page's marked words.
#pragma once

#include <QColor>
#include <QPalette>

// The palette with its Disabled group made from its Active one: text a
// little dimmer than active text yet at least 4.5:1 on its background
// (window, base, button), the fields and buttons as flat as the window
// behind them and their frames dimmer, so that a disabled control is told
// from an enabled one by its frame and field, not by text too faint to
// read. The other groups stay as they are; the same palette given again
// comes back unchanged.
QPalette ReadableDisabledPalette(const QPalette& palette);

// The status panel's colours, in every group alike (the panel is disabled
// so that it never takes the focus or the mouse, and reads as if it were
// not): the window's text on a shade of the window a little towards its
// text, so that the panel stands out as a stripe of the window's own
// colour, light or dark.
QPalette StatusPanelPalette(const QPalette& window, QPalette panel);

// The colour of a word that failed the last verify on the Data page: red,
// darkened on a light base and lightened on a dark one until it reads as
// text (4.5:1) on `base`.
QColor VerifyMarkColour(const QColor& base);
