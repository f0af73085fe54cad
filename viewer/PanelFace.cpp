#include "viewer/PanelFace.h"

#include "platform/MaskImage.h"

namespace {

// The cut corner: pixels whose centre lies outside a circle of this radius
// around the point (CutX, CutY) and below and right of it are white.
constexpr double CutX = 23.5;
constexpr double CutY = 15.5;
constexpr double CutRadius = 8.5;

bool InCutCorner(int X, int Y) {
    const double dx = X + 0.5 - CutX;
    const double dy = Y + 0.5 - CutY;
    return dx > 0 && dy > 0 && dx * dx + dy * dy > CutRadius * CutRadius;
}

} // namespace

std::unique_ptr<TBitmap> CreatePanelFaceBitmap() {
    auto Bmp = CreateBitmap(PanelFaceWidth, PanelFaceHeight, 24);
    if (!Bmp || Bmp->Width() != PanelFaceWidth)
        return nullptr;
    for (int y = 0; y < PanelFaceHeight; ++y) {
        for (int x = 0; x < PanelFaceWidth; ++x) {
            TColor C = PanelFaceColor;
            if (x < PanelFaceEdge || x >= PanelFaceWidth - PanelFaceEdge)
                C = PanelFaceEdgeColor;
            if (InCutCorner(x, y))
                C = clWhite;
            Bmp->SetPixel(x, y, C);
        }
    }
    return Bmp;
}
