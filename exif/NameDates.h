// The date and time a photo's file name tells, for "set --from-name" and
// the window's "ファイルから" choice: cameras, phones and messengers name
// their files after the moment they were made.
//
// The file's name (its last path component) is matched from its first
// character against each form below, in this order; the first that fits
// gives the date. Letters match in either case; a space in a form also
// matches a no-break space (U+00A0, U+202F, as newer macOS writes before
// "PM"). After the form the name may go on with anything but a digit
// ("_HDR", "(1)", "~2", "-edited", ".jpg"). The date must be a real one
// (no 2019-13-45, no 25:00:00).
//
//   form                                  example
//   IMG_YYYYMMDD_HHMMSS                   IMG_20190615_102030.jpg (Android, many phones)
//   VID_YYYYMMDD_HHMMSS                   VID_20190615_102030.jpg
//   PXL_YYYYMMDD_HHMMSSmmm                PXL_20190615_102030123.jpg (Pixel; mmm ignored)
//   PANO_YYYYMMDD_HHMMSS                  PANO_20190615_102030.jpg
//   MVIMG_YYYYMMDD_HHMMSS                 MVIMG_20190615_102030.jpg
//   DJI_YYYYMMDDHHMMSS                    DJI_20190615102030_0001.jpg
//   YYYYMMDD_HHMMSS                       20190615_102030.jpg (Samsung)
//   YYYYMMDDHHMMSS                        20190615102030.jpg
//   YYYY-MM-DD HH.MM.SS                   2019-06-15 10.20.30.jpg (Dropbox)
//   YYYY-MM-DD_HH-MM-SS                   2019-06-15_10-20-30.jpg
//   Screenshot_YYYYMMDD-HHMMSS            Screenshot_20190615-102030.png (Android)
//   Screenshot_YYYY-MM-DD-HH-MM-SS        Screenshot_2019-06-15-10-20-30.png
//   Screenshot YYYY-MM-DD at hh.MM.SS PM  Screenshot 2019-06-15 at 10.20.30 PM.png (macOS)
//   Screenshot YYYY-MM-DD at HH.MM.SS     Screenshot 2019-06-15 at 10.20.30.png (macOS)
//   Screen Shot YYYY-MM-DD at hh.MM.SS PM Screen Shot 2019-06-15 at 10.20.30 AM.png
//   Screen Shot YYYY-MM-DD at HH.MM.SS    Screen Shot 2019-06-15 at 10.20.30.png
//   Screenshot from YYYY-MM-DD HH-MM-SS   Screenshot from 2019-06-15 10-20-30.png (GNOME)
//   Screenshot YYYY-MM-DD HHMMSS          Screenshot 2019-06-15 102030.png (Windows)
//   signal-YYYY-MM-DD-HHMMSS              signal-2019-06-15-102030.jpg (Signal)
//   signal-YYYY-MM-DD-HH-MM-SS            signal-2019-06-15-10-20-30-123.jpg
//   WhatsApp Image YYYY-MM-DD at HH.MM.SS WhatsApp Image 2019-06-15 at 10.20.30.jpeg
//   PHOTO-YYYY-MM-DD-HH-MM-SS             PHOTO-2019-06-15-10-20-30.jpg (WhatsApp export)
//   IMG-YYYYMMDD-WAnnnn                   IMG-20190615-WA0001.jpg (WhatsApp: the date alone)
//   VID-YYYYMMDD-WAnnnn                   VID-20190615-WA0001.mp4 (the date alone)
//
// hh with AM or PM is the 12-hour clock (12 AM is midnight, 12 PM noon). A
// name of none of these forms (DSC_0001.JPG, IMG_1234.JPG, a bare 20190615)
// tells no date.
#pragma once

#include <string>
#include <string_view>

struct TNameDate {
    std::string Text;      // "YYYY:MM:DD HH:MM:SS"; "00:00:00" when DateOnly
    bool DateOnly = false; // the name tells the day alone
    int Form = -1;         // the matching form's row in the table above (0 = first)
};

// The date the name of Path tells (only its last component is read); false
// when it fits no form.
bool DateFromFileName(std::string_view Path, TNameDate& Date);
