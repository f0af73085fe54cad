// Right-angle turns and flips of a picture: the eight orientation codes,
// their matrices and names, composing two codes, the EXIF Orientation
// value as a code, and turning a bitmap by a code.
//
// The codes are the program's own numbering: each names the transform that
// takes the picture as stored to the picture as shown (x to the right, y
// downward, row 0 the top row). The letter F, stored as code 1 shows it,
// is shown by each code as:
//
//   1 "e"    2 "h"    3 "hv"   4 "v"    5 "vl"   6 "l"    7 "lv"   8 "r"
//   ###      ###        #      #            #    #        #####    #####
//   #          #        #      #          # #    # #      # #        # #
//   ##        ##       ##      ##       #####    #####    #            #
//   #          #        #      #
//   #          #      ###      ###
//
//   1 none; 2 mirror left-right; 3 turn 180 degrees; 4 mirror top-bottom;
//   5 transverse (the top-left pixel goes to the bottom-right);
//   6 turn 90 degrees counter-clockwise; 7 transpose (x and y swap);
//   8 turn 90 degrees clockwise. Codes 5 to 8 swap width and height.
//
// Qt-free; nothing here throws.
#pragma once

#include "platform/TBitmap.h"

#include <memory>
#include <string_view>

struct TPictInfo;

// A code's matrix as two rows r0 = (M0, M4) and r1 = (M8, M12).
struct TOrientMatrix {
    int M0 = 1;
    int M4 = 0;
    int M8 = 0;
    int M12 = 1;
    friend bool operator==(const TOrientMatrix&, const TOrientMatrix&) = default;
};

// The matrix of a code; a code outside 1..8 counts as 1.
TOrientMatrix OrientationMatrix(int Code);
// "e", "h", "hv", "v", "vl", "l", "lv", "r"; a code outside 1..8 is "e".
const char* OrientationName(int Code);
// The code of a name; a name not in the table is 1.
int OrientationFromName(std::string_view Name);
// The name a matrix stands for: by (M0, M12) when M0 is -1 or 1, else by
// (M8, M4) when M8 is -1 or 1, else "e".
const char* MatrixName(const TOrientMatrix& M);
// Applies the elementary step (A, B; C, D) to each row (x, y) of M:
// (x, y) -> (A*x + B*y, C*x + D*y).
TOrientMatrix ApplyOrientStep(const TOrientMatrix& M, const TOrientMatrix& Step);

// The transform A followed by B. A code outside 0..8 in either operand
// gives 1; 0 counts as 1.
int ComposeOrientation(int A, int B);
// The code that shows a photo upright for its EXIF Orientation value
// (1-4 map to themselves, 5 -> 7, 6 -> 8, 7 -> 5, 8 -> 6); other values 1.
int ExifToOrientation(int ExifValue);

// A new bitmap: Bmp turned by Code, in Bmp's pixel format with its palette
// (width and height swapped for codes 5 to 8). A code outside 1..8 gives a
// plain copy. nullptr only when the new bitmap cannot be made.
std::unique_ptr<TBitmap> OrientBitmap(const TBitmap& Bmp, int Code);

// The code a picture is shown with: its EXIF orientation made upright
// (none for a picture its loader stood upright, Info.OrientedOnLoad),
// followed by the user orientation of its information record.
int PictOrientation(const TPictInfo& Info);
// The orientation step after loading: when Code > 1, Bmp is replaced by its
// turned copy. When the copy cannot be made Bmp stays unturned and the
// result is false.
bool OrientInPlace(std::unique_ptr<TBitmap>& Bmp, int Code);
