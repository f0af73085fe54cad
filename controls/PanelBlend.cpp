/*
 * Builds a panel's look in stages over shared 24-bit buffers. ComposeOpaque first fills Face from
 * the frame picture; BlendFace then moves Face into Blend, refills Face with the background and
 * mixes the two back into it. It therefore has to follow a fresh composition, since a second run
 * would blend an already blended face. RedrawCorners renews just the corner cells of a still,
 * unblended face. Below these, the nine-patch routines cut picture and target into matching grids
 * and hand the cells to the clipping copy and stretch helpers, with Corner as scratch space that
 * each corner drawn over a background overwrites.
 */
#include "controls/PanelBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int PixelBytes = 3; // blue, green, red

TRect ScanBounds(const TBmpScan& Scan) {
    return Rect(0, 0, Scan.Bmp->Width(), Scan.Bmp->Height());
}

// Rectangles that do not meet give a default TRect instead of one with crossed edges, so callers
// need just one IsEmpty test.
TRect Intersect(const TRect& A, const TRect& B) {
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    if (R.IsEmpty())
        return {};
    return R;
}

TRect Offset(TRect R, int DX, int DY) {
    return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

// Does no range check: X and Y must already lie inside the bitmap, which callers ensure by
// clipping or by testing the index first.
std::uint8_t* PixelAt(const TBmpScan& Scan, int X, int Y) {
    return Scan.Lines[static_cast<std::size_t>(Y)] + std::ptrdiff_t(X) * PixelBytes;
}

bool IsTrans(const std::uint8_t* P, TColor Trans) {
    return P[0] == GetBValue(Trans) && P[1] == GetGValue(Trans) && P[2] == GetRValue(Trans);
}

// The grid of one axis: the edges of the three cells [e0, e1), [e1, e2),
// [e2, e3) of a span of Size with the two margins, moved by Origin.
struct TCuts {
    int E[4];
};

// Size 20 with margins 5 and 4 gives the edges 0, 5, 16, 20. The edges are not sorted, so margins
// that add up to more than Size cross over in the middle cell.
TCuts Cut(int Origin, int Size, int Margin0, int Margin1) {
    return {{Origin, Origin + Margin0, Origin + Size - Margin1, Origin + Size}};
}

// Cells are numbered row by row: index 5 is column 2, row 1, the right edge.
TRect Cell(const TCuts& Cols, const TCuts& Rows, int Index) {
    const int c = Index % 3;
    const int r = Index / 3;
    return {Cols.E[c], Rows.E[r], Cols.E[c + 1], Rows.E[r + 1]};
}

bool IsCorner(int Index) {
    return Index == 0 || Index == 2 || Index == 6 || Index == 8;
}

} // namespace

// Comparing the first row pointer with the bitmap's own catches a table that has the right length
// but points into other pixel storage. A bitmap of height 0 passes with an empty table, so callers
// still have to handle empty areas.
bool ScanUsable(const TBmpScan& Scan) {
    return Scan.Bmp && Scan.Bmp->PixelFormat() == pf24bit &&
           Scan.Lines.size() == static_cast<std::size_t>(std::max(Scan.Bmp->Height(), 0)) &&
           (Scan.Lines.empty() || Scan.Lines[0] == Scan.Bmp->ScanLine(0));
}

void CopyScanRect(const TBmpScan& Src, TRect R, TBmpScan& Dst, TPoint At) {
    if (!ScanUsable(Src) || !ScanUsable(Dst))
        return;
    // Clip the source, carry the cut over to the destination, clip again.
    const TRect S = Intersect(R, ScanBounds(Src));
    if (S.IsEmpty())
        return;
    // Moving the clipped source by At minus R's corner keeps pixels aligned: R.Left -2 with At.X
    // 10 puts source column 0 at destination column 12.
    const TRect D0 = Offset(S, At.X - R.Left, At.Y - R.Top);
    const TRect D = Intersect(D0, ScanBounds(Dst));
    if (D.IsEmpty())
        return;
    // Whatever the destination clip removed at the left or top is skipped in the source too.
    const int SX = S.Left + (D.Left - D0.Left);
    const int SY = S.Top + (D.Top - D0.Top);
    const std::size_t Bytes = std::size_t(D.Width()) * PixelBytes;
    // memmove allows source and destination to overlap within a row, as they can when both scans
    // share a bitmap.
    for (int y = 0; y < D.Height(); ++y)
        std::memmove(PixelAt(Dst, D.Left, D.Top + y), PixelAt(Src, SX, SY + y), Bytes);
}

bool StretchCell(const TBmpScan& Src, TRect S, TBmpScan& Dst, TRect D) {
    if (!ScanUsable(Src) || !ScanUsable(Dst))
        return false;
    // Clipping comes before the scale is computed, so a rectangle that is partly outside changes
    // the stretch ratio instead of losing its outer part.
    S = Intersect(S, ScanBounds(Src));
    D = Intersect(D, ScanBounds(Dst));
    if (S.IsEmpty() || D.IsEmpty())
        return false;
    const int sw = S.Width(), sh = S.Height(), dw = D.Width(), dh = D.Height();
    if (sw == dw && sh == dh) {
        CopyScanRect(Src, S, Dst, Point(D.Left, D.Top));
        return true;
    }
    // nearbyint rounds halves to even in the default rounding mode.
    const double FX = double(sw) / dw;
    const double FY = double(sh) / dh;
    // The source columns are the same for every row, so they are worked out once.
    std::vector<int> Column(static_cast<std::size_t>(dw));
    for (int j = 0; j < dw; ++j)
        Column[std::size_t(j)] = static_cast<int>(std::nearbyint(FX * j)) + S.Left;
    const int SrcW = Src.Bmp->Width(), SrcH = Src.Bmp->Height();
    for (int i = 0; i < dh; ++i) {
        const int sy = static_cast<int>(std::nearbyint(FY * i)) + S.Top;
        if (sy < 0 || sy >= SrcH)
            continue;
        std::uint8_t* Out = PixelAt(Dst, D.Left, D.Top + i);
        for (int j = 0; j < dw; ++j, Out += PixelBytes) {
            const int sx = Column[std::size_t(j)];
            // Rounding can land one past the last source column: stretching 2 columns to 5 gives
            // 0.4 * 4 = 1.6, so index 2. Beyond the bitmap's edge such a pixel is skipped and the
            // destination keeps its old value.
            if (sx < 0 || sx >= SrcW)
                continue;
            std::memcpy(Out, PixelAt(Src, sx, sy), PixelBytes);
        }
    }
    return true;
}

void DrawNinePatch(const TBmpScan& Picture, TBmpScan* Corner, TBmpScan& Face, bool CornersOnly,
                   int PanelTop, int PanelLeft, const TBmpScan* Back, TColor TransColor,
                   const TNineMargins& M, TRect D) {
    if (!ScanUsable(Picture) || !ScanUsable(Face))
        return;
    const int Pw = Picture.Bmp->Width(), Ph = Picture.Bmp->Height();
    // Both grids use the same margins, so a corner has equal size in picture and target, and just
    // the other cells need scaling.
    const TCuts PCols = Cut(0, Pw, M.X0, M.X1), PRows = Cut(0, Ph, M.Y0, M.Y1);
    const TCuts DCols = Cut(D.Left, D.Width(), M.X0, M.X1);
    const TCuts DRows = Cut(D.Top, D.Height(), M.Y0, M.Y1);
    // The row table is tested as well because ScanUsable accepts a bitmap without rows.
    const bool HasCorner = Corner && ScanUsable(*Corner) && !Corner->Lines.empty();
    const bool HasBack = Back && ScanUsable(*Back);

    for (int k = 0; k < 9; ++k) {
        const TRect S = Cell(PCols, PRows, k);
        const TRect C = Cell(DCols, DRows, k);
        if (S.IsEmpty())
            continue;
        if (!IsCorner(k)) {
            if (!CornersOnly)
                StretchCell(Picture, S, Face, C);
            continue;
        }
        if (!HasCorner)
            continue;
        if (!HasBack) {
            CopyScanRect(Picture, S, Face, Point(C.Left, C.Top));
            continue;
        }
        // Background under the cell, then the picture's opaque pixels on
        // top, then the result into the face.
        CopyScanRect(*Back, Offset(C, PanelLeft, PanelTop), *Corner, Point(0, 0));
        // The overlay stays within the buffer, even if the cell is larger than it.
        const int w = std::min(C.Width(), Corner->Bmp->Width());
        const int h = std::min(C.Height(), Corner->Bmp->Height());
        for (int y = 0; y < h; ++y) {
            const int py = S.Top + y;
            if (py >= S.Bottom || py < 0 || py >= Ph)
                continue;
            for (int x = 0; x < w; ++x) {
                const int px = S.Left + x;
                if (px >= S.Right || px < 0 || px >= Pw)
                    continue;
                const std::uint8_t* P = PixelAt(Picture, px, py);
                if (!IsTrans(P, TransColor))
                    std::memcpy(PixelAt(*Corner, x, y), P, PixelBytes);
            }
        }
        CopyScanRect(*Corner, Rect(0, 0, C.Width(), C.Height()), Face, Point(C.Left, C.Top));
    }
}

void StretchNinePatch(const TBmpScan& Picture, TBmpScan& Face, const TNineMargins& M, TRect D) {
    if (!ScanUsable(Picture) || !ScanUsable(Face))
        return;
    const int Pw = Picture.Bmp->Width(), Ph = Picture.Bmp->Height();
    const TCuts PCols = Cut(0, Pw, M.X0, M.X1), PRows = Cut(0, Ph, M.Y0, M.Y1);
    const TCuts DCols = Cut(D.Left, D.Width(), M.X0, M.X1);
    const TCuts DRows = Cut(D.Top, D.Height(), M.Y0, M.Y1);
    for (int k = 0; k < 9; ++k) {
        const TRect S = Cell(PCols, PRows, k);
        if (!S.IsEmpty())
            StretchCell(Picture, S, Face, Cell(DCols, DRows, k));
    }
}

void BlendOver(TBmpScan& Source, TBmpScan& Back, TBmpScan& Target, int Alpha, TColor TransColor,
               int DX, int DY, TRect G, TRect S) {
    if (!ScanUsable(Source) || !ScanUsable(Back) || !ScanUsable(Target))
        return;
    // Source and background start at S and G whatever is clipped here, so DX and DY must not be
    // negative for the three to stay aligned; BlendFace passes 0 or more.
    const TRect T = Intersect(Rect(DX, DY, DX + S.Width(), DY + S.Height()), ScanBounds(Target));
    if (T.IsEmpty())
        return;
    int w = T.Width(), h = T.Height();
    if (!SetScanArea(Source, S.Left, S.Top, w, h) || !SetScanArea(Back, G.Left, G.Top, w, h))
        return;
    // The working areas can be smaller than requested, so the loops run over what all three
    // bitmaps can supply.
    w = std::min({w, Source.Width, Back.Width});
    h = std::min({h, Source.Height, Back.Height});

    // Alpha wraps: 256 becomes 0 and shows just the background, so 255 is the value for a full
    // copy.
    const int a = Alpha < 0 ? 0 : Alpha % 256;
    const std::uint8_t TB = std::uint8_t(GetBValue(TransColor));
    const std::uint8_t TG = std::uint8_t(GetGValue(TransColor));
    const std::uint8_t TR = std::uint8_t(GetRValue(TransColor));
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* P = PixelAt(Source, Source.X, Source.Y + i);
        const std::uint8_t* Q = PixelAt(Back, Back.X, Back.Y + i);
        std::uint8_t* Out = PixelAt(Target, T.Left, T.Top + i);
        for (int t = 0; t < w; ++t, P += 3, Q += 3, Out += 3) {
            if (P[0] == TB && P[1] == TG && P[2] == TR)
                continue;
            if (a >= 255) {
                std::memcpy(Out, P, 3);
                continue;
            }
            // The weights add up to 256, so the result fits a byte: a 128, P 200 and Q 100 give
            // 38400 / 256 = 150.
            for (int c = 0; c < 3; ++c)
                Out[c] = std::uint8_t((a * P[c] + (256 - a) * Q[c]) / 256);
        }
    }
}

const TBmpScan* TPanelLayers::Background() const {
    if (HasBackBitmap())
        return BackScan;
    if (BackCanvas && ScanUsable(*BackCanvas))
        return BackCanvas;
    return nullptr;
}

bool ComposeOpaque(const TPanelLayers& L) {
    if (!L.Picture || !ScanUsable(*L.Picture) || !L.Face || !ScanUsable(*L.Face))
        return false;
    const TRect D = Rect(0, 0, L.Bounds.Width(), L.Bounds.Height());
    // A sliding face must not have background mixed into its corners, because those pixels would
    // move along with the face.
    if (L.HasBackBitmap() && L.Sliding())
        StretchNinePatch(*L.Picture, *L.Face, L.Margins, D);
    else
        DrawNinePatch(*L.Picture, L.Corner, *L.Face, false, L.Bounds.Top, L.Bounds.Left,
                      L.Background(), L.TransColor, L.Margins, D);
    return true;
}

void BlendFace(const TPanelLayers& L, int Alpha) {
    if (!L.HasBackBitmap() || !L.Face || !ScanUsable(*L.Face) || !L.Blend || !ScanUsable(*L.Blend))
        return;
    const int W = L.Bounds.Width(), H = L.Bounds.Height();
    // The face has to be saved first, since the next copy overwrites it. That copy also supplies
    // what shows through where BlendOver skips a pixel.
    CopyScanRect(*L.Face, Rect(0, 0, W, H), *L.Blend, Point(0, 0));
    TRect G = L.Bounds;
    CopyScanRect(*L.BackScan, G, *L.Face, Point(0, 0));

    // A face slid left (SlideX < 0) shows its right part at the panel's
    // left edge: the source starts -SlideX columns in. Slid right, it
    // shows its left part from column SlideX of the panel on.
    TRect S = Rect(0, 0, W, H);
    int DX = 0, DY = 0;
    if (L.SlideX <= 0) {
        S = Offset(S, -L.SlideX, 0);
    } else {
        // The background start moves along with the target column so that each pixel blends with
        // what lies beneath it. With a face 100 wide and SlideX 30, columns 30 to 99 take source
        // columns 0 to 69.
        G = Offset(G, L.SlideX, 0);
        DX = L.SlideX;
    }
    if (L.SlideY <= 0) {
        S = Offset(S, 0, -L.SlideY);
    } else {
        G = Offset(G, 0, L.SlideY);
        DY = L.SlideY;
    }
    BlendOver(*L.Blend, *L.BackScan, *L.Face, Alpha, L.TransColor, DX, DY, G, S);
}

void RedrawCorners(const TPanelLayers& L, bool Blended) {
    const TBmpScan* B = L.Background();
    if (!B || !L.Picture || !L.Face || L.Sliding() || Blended)
        return;
    // Each corner is rebuilt from background and picture, not from the old face, so repeated calls
    // do not build up.
    DrawNinePatch(*L.Picture, L.Corner, *L.Face, true, L.Bounds.Top, L.Bounds.Left, B, L.TransColor,
                  L.Margins, Rect(0, 0, L.Bounds.Width(), L.Bounds.Height()));
}

bool EnsureScan24(TBmpScan& Scan, int W, int H) {
    // Only a bitmap that the scan itself owns is reused; one it merely refers to is replaced even
    // when size and format fit.
    if (Scan.Bmp && Scan.Bmp == Scan.Owned.get() && Scan.Bmp->Width() == W &&
        Scan.Bmp->Height() == H && Scan.Bmp->PixelFormat() == pf24bit) {
        AttachGraphic(Scan, Scan.Bmp);
        return true;
    }
    FreeScan(Scan);
    return NewScanBitmap(Scan, std::max(W, 0), std::max(H, 0), 24);
}
