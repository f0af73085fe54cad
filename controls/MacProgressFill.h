// The fill arithmetic of the progress bar and its tile copy, on row tables
// (no Qt).
#pragma once

#include "platform/MaskImage.h"

// Which columns the bar fills and where its tile pattern starts.
struct TProgressFill {
    int Last = 0;  // columns Left .. Left + Last are filled when Last > 0
    int Phase = 0; // tile column of bitmap column x: (x + Phase) mod tile width
};

// BarWidth: the width of the bar area. Outside step mode the position is
// clamped to PMin .. PMax and fill = round(BarWidth / (PMax - PMin) *
// (pos - PMin)) (halves to even; 0 when PMin >= PMax); Last is fill, or
// BarWidth - 1 once fill reaches the width, and Phase is Last, so the
// pattern moves one column for every column the fill grows. In step mode
// the whole area is filled and Phase is Offset.
TProgressFill ProgressFill(int BarWidth, int Pos, int PMin, int PMax, bool StepMode, int Offset);

// Copies the tile, repeated, into columns Left .. Left + Fill.Last of
// Canvas, rows 0 .. min(heights) - 1, pixel by pixel through the row
// tables. Both bitmaps must be 24-bit; otherwise nothing happens. Columns
// outside Canvas are skipped.
void CopyBarTile(TBmpScan& Canvas, const TBmpScan& Tile, int Left, const TProgressFill& Fill);
