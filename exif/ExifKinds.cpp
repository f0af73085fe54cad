// The file kind table: a file's kind from its extension.
#include "exif/MyExif.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

// Turns a file name or an extension into a numeric kind. GetFileKind cuts the extension from the
// last path component and hands it to GetExtKind, which lowers its ASCII letters and searches the
// lists that Flat() builds from this table on first use. The search compares whole texts, so the
// extensions here must be lower case, start with a dot and be parted by semicolons without blanks.
constexpr std::array<TExtentType, 30> KindTable{{
    {1, "JPEG", ".jpg;.jpeg;.jpe"},
    {4, "BMP", ".bmp"},
    {5, "GIF", ".gif"},
    {6, "PNG", ".png"},
    {7, "PSD", ".psd"},
    {8, "PSP", ".psp"},
    {9, "WMF", ".wmf"},
    {10, "PCD", ".pcd"},
    {11, "PIC", ".pic"},
    {12, "TGA", ".tga"},
    {13, "SGI", ".sgi"},
    {14, "PCX", ".pcx"},
    {15, "TIF", ".tif;.tiff"},
    {16, "JFIF", ".jfif"},
    {17, "EPS", ".eps"},
    {18, "EMF", ".emf"},
    {19, "PDD", ".pdd"},
    {20, "ICO", ".ico"},
    {21, "PPM", ".ppm"},
    {22, "RAW", ".crw;.cr2;.nef;.pef;.mrw;.arw;.orf;.srf;.sr2;.dng;.raf"},
    {64, "MPEG", ".mpeg;.mpg"},
    {65, "WMV", ".wmv"},
    {66, "AVI", ".avi"},
    {67, "RAM", ".ram"},
    {68, "RM", ".rm"},
    {69, "QT", ".mov"},
    {70, "MP4", ".mp4"},
    {71, "3GP", ".3gp"},
    {72, "3G2", ".3g2"},
    {73, "AMC", ".amc"},
}};

// The table flattened in row order: one element per extension.
struct FlatKinds {
    std::vector<std::string> Exts;
    std::vector<std::uint8_t> Kinds;
};

const FlatKinds& Flat() {
    // The static local is filled on the first call and then kept, so later calls cost no parsing;
    // Exts[I] and Kinds[I] belong together.
    static const FlatKinds Table = [] {
        FlatKinds F;
        for (const TExtentType& Row : KindTable) {
            std::string_view Rest = Row.Exts;
            while (!Rest.empty()) {
                const std::size_t Semi = Rest.find(';');
                // For a row's last extension Semi is npos, and substr takes the rest. ".tif;.tiff"
                // gives two elements of kind 15.
                F.Exts.emplace_back(Rest.substr(0, Semi));
                F.Kinds.push_back(static_cast<std::uint8_t>(Row.Kind));
                Rest = Semi == std::string_view::npos ? std::string_view() : Rest.substr(Semi + 1);
            }
        }
        return F;
    }();
    return Table;
}

} // namespace

std::span<const TExtentType> ExtentTypes() {
    return KindTable;
}

std::uint8_t GetExtKind(const std::string& Ext) {
    std::string Lower = Ext;
    for (char& C : Lower)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    const FlatKinds& F = Flat();
    for (std::size_t I = 0; I < F.Exts.size(); ++I)
        if (F.Exts[I] == Lower)
            return F.Kinds[I];
    // These two have no row in the table, so ExtentTypes does not list them.
    if (Lower == ".htm" || Lower == ".html")
        return KindHtml;
    return KindUnknown;
}

std::uint8_t GetFileKind(const std::string& FileName) {
    // The extension runs from the last dot of the last path component.
    const std::size_t Slash = FileName.find_last_of('/');
    const std::size_t Dot = FileName.find_last_of('.');
    // A dot in a folder name starts no extension: in "/a.b/file" Dot is 2 and Slash is 4.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return GetExtKind(std::string());
    std::string Ext = FileName.substr(Dot);
    // The ".THM" a camera writes beside a video is a small EXIF JPEG.
    if (Ext.size() == 4 && (Ext[1] | 0x20) == 't' && (Ext[2] | 0x20) == 'h' &&
        (Ext[3] | 0x20) == 'm')
        Ext = ".jpg";
    return GetExtKind(Ext);
}
