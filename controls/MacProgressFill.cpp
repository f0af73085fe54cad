/*
 * Turns a progress position into a last column and a pattern phase, then repeats a tile over that
 * span; the first function's result is the second's Fill argument.
 */
#include "controls/MacProgressFill.h"

#include "util/MyCommon.h"

#include <algorithm>
#include <cstring>

TProgressFill ProgressFill(int BarWidth, int Pos, int PMin, int PMax, bool StepMode, int Offset) {
    TProgressFill result;
    if (StepMode) {
        result.Last = BarWidth - 1;
        result.Phase = Offset;
        return result;
    }
    int p = std::max(Pos, PMin);
    p = std::min(p, PMax);
    int fill = 0;
    // An empty or reversed range keeps fill at 0, which also avoids dividing by zero. Converting
    // to double before subtracting keeps a wide range from overflowing int.
    if (PMin < PMax)
        fill = RoundInt(double(BarWidth) / (double(PMax) - double(PMin)) * (double(p) - PMin));
    // With BarWidth 100 and range 0 to 200, position 50 gives 25, while position 200 gives 100 and
    // is cut to 99.
    result.Last = fill < BarWidth ? fill : BarWidth - 1;
    result.Phase = result.Last;
    return result;
}

void CopyBarTile(TBmpScan& Canvas, const TBmpScan& Tile, int Left, const TProgressFill& Fill) {
    if (Fill.Last <= 0 || !Canvas.Bmp || !Tile.Bmp || Canvas.Bmp->PixelFormat() != pf24bit ||
        Tile.Bmp->PixelFormat() != pf24bit)
        return;
    const int tileWidth = Tile.Bmp->Width();
    const int rows = std::min({Canvas.Bmp->Height(), Tile.Bmp->Height(), int(Canvas.Lines.size()),
                               int(Tile.Lines.size())});
    if (tileWidth <= 0 || rows <= 0)
        return;
    const int first = std::max(Left, 0);
    const int last = std::min(Left + Fill.Last, Canvas.Bmp->Width() - 1);
    for (int x = first; x <= last; ++x) {
        // 64-bit sum: the step-mode phase is close to the int range's end.
        long long s = (static_cast<long long>(x) + Fill.Phase) % tileWidth;
        // The remainder takes the sum's sign: x 2, Phase -5 and width 4 give -3, moved to 1.
        if (s < 0)
            s += tileWidth;
        for (int y = 0; y < rows; ++y)
            std::memcpy(Canvas.Lines[std::size_t(y)] + 3 * x, Tile.Lines[std::size_t(y)] + 3 * s,
                        3);
    }
}
