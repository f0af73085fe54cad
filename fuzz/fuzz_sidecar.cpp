// Arbitrary bytes as an XMP sidecar and as a file name: the sidecar reader
// takes any input without a fault, every copy it lists lies inside the
// file and holds the text it names, and the shot rule gives every name a
// key that its folder starts.
#include "exif/Shots.h"
#include "exif/XmpSidecar.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TMemorySource Source(std::span<const std::uint8_t>(Data, Size));
    TDateCopies Copies;
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    if ((ReadSidecarCopies(Source, Copies) != TSidecarRead::NotSidecar) != IsXmpPacketText(Text))
        __builtin_trap();
    for (const TDateCopy& C : Copies.Copies)
        if (C.Offset < 0 || std::uint64_t(C.Offset) + C.Length > Size ||
            Text.substr(std::size_t(C.Offset), C.Length) != C.Value)
            __builtin_trap();
    const std::string Key = ShotKeyOf(Text);
    const std::size_t Slash = Text.rfind('/');
    if (!Key.empty() && Slash != std::string_view::npos &&
        Key.compare(0, Slash + 1, Text.substr(0, Slash + 1)) != 0)
        __builtin_trap();
    return 0;
}
