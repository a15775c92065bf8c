// The arrow glyphs of the four nudge buttons.
#pragma once

#include <QImage>
#include <QPixmap>

enum class TArrow { East, West, South, North };

// The 16 x 16 16-colour picture: a one-pixel black arrow with a one-pixel
// silver shadow, on white.
QImage ArrowGlyphImage(TArrow direction);

// The picture as the button shows it, white made transparent.
QPixmap ArrowGlyph(TArrow direction);
