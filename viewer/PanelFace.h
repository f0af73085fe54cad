// The frame picture of the preview window's information panel, drawn by
// code: 32 x 24, 24-bit, a grey face with darker left and right edges and a
// rounded bottom-right corner cut away in white, the panel's transparent
// colour. Drawn as a nine-patch with margins of 10, the edges stretch along
// the panel and the cut corner lets the photograph show through.
#pragma once

#include "platform/TBitmap.h"
#include "platform/Types.h"

#include <memory>

constexpr int PanelFaceWidth = 32;
constexpr int PanelFaceHeight = 24;
constexpr TColor PanelFaceColor = RGBColor(168, 168, 168);
constexpr TColor PanelFaceEdgeColor = RGBColor(112, 112, 112);
// Width of each darker side edge, in pixels.
constexpr int PanelFaceEdge = 2;

// nullptr only when the bitmap cannot be made.
std::unique_ptr<TBitmap> CreatePanelFaceBitmap();
