// The palettes that mark a missing choice or a level above 0 dB: only the
// Text and WindowText brushes are set, in every colour group, so that a
// widget given one keeps the rest of its look.
#pragma once

#include <QPalette>

namespace OxTextPalettes {

// Red text.
QPalette Warning();
// The text brushes of a dialog's own palette, to undo Warning().
QPalette Normal(const QPalette& dialogPalette);

} // namespace OxTextPalettes
