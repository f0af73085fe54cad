// Segments that hold copies of a photo's dates beyond its EXIF block, for
// the tests' fixture files: an XMP packet (APP1), an IPTC record with its
// digest (APP13) and a multi-picture file's index (APP2 "MPF") with a
// second image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// APP1 "http://ns.adobe.com/xap/1.0/" 00 with Body (the rdf:RDF content)
// inside the packet wrapper and x:xmpmeta.
std::vector<std::uint8_t> XmpSegment(const std::string& Body);

// APP13 "Photoshop 3.0" 00 with an 8BIM 0x0404 resource of the IPTC
// records (record 2, dataset, value) and, unless Digest is "none", an 8BIM
// 0x0425 resource: "match" the MD5 of the IPTC block, "stale" another one.
std::vector<std::uint8_t> IptcSegment(const std::vector<std::pair<int, std::string>>& Records,
                                      const std::string& Digest = "match");

// First (a JPEG whose marker chain holds the placeholder MpfPlaceholder())
// with Second appended and the placeholder's MP index pointing to it.
std::vector<std::uint8_t> MpfPlaceholder();
std::vector<std::uint8_t> WithMpfImage(std::vector<std::uint8_t> First,
                                       const std::vector<std::uint8_t>& Second);
