// The dates file names tell: the common forms of cameras, phones and
// messengers, and names that must tell none.
#include "exif/NameDates.h"

#include <gtest/gtest.h>

namespace {

// Runs DateFromFileName over a table of names that must give a date and, in a second test, over
// names that must be refused. Both hand it a file name with a fresh TNameDate and judge the
// returned flag; the first then compares the date text, the date-only mark and the form number.
// The rows are plain data, so covering another name means adding a row.
TEST(NameDatesTest, TheCommonFormsTellTheirDates) {
    struct TCase {
        // May carry a folder part. The last row has 2019 in its folder too, and the date must
        // still come from the last component.
        const char* Name;
        // Written with the colons of EXIF, whatever separators the name uses. A 12-hour clock is
        // converted: 10.20.30 PM gives 22:20:30 and 12.20.30 AM gives 00:20:30. Digits past the
        // seconds are dropped, so 102030123 gives 10:20:30.
        const char* Text;
        // True where the name holds a day but no time. The text then reads 00:00:00, and only this
        // mark tells it from a real midnight.
        bool DateOnly;
    } const Cases[] = {
        {"IMG_20190615_102030.jpg", "2019:06:15 10:20:30", false},
        {"img_20190615_102030.JPG", "2019:06:15 10:20:30", false},
        {"IMG_20190615_102030_HDR.jpg", "2019:06:15 10:20:30", false},
        {"IMG_20190615_102030(1).jpg", "2019:06:15 10:20:30", false},
        {"IMG_20190615_102030~2.jpg", "2019:06:15 10:20:30", false},
        {"IMG_20190615_102030-edited.jpg", "2019:06:15 10:20:30", false},
        {"VID_20190615_102030.jpg", "2019:06:15 10:20:30", false},
        {"PXL_20190615_102030123.jpg", "2019:06:15 10:20:30", false},
        {"PXL_20190615_102030123.MP.jpg", "2019:06:15 10:20:30", false},
        {"PANO_20190615_102030.jpg", "2019:06:15 10:20:30", false},
        {"MVIMG_20190615_102030.jpg", "2019:06:15 10:20:30", false},
        {"DJI_20190615102030_0001.jpg", "2019:06:15 10:20:30", false},
        {"20190615_102030.jpg", "2019:06:15 10:20:30", false},
        {"20190615_102030_001.jpg", "2019:06:15 10:20:30", false},
        {"20190615102030.jpg", "2019:06:15 10:20:30", false},
        {"2019-06-15 10.20.30.jpg", "2019:06:15 10:20:30", false},
        {"2019-06-15 10.20.30-1.jpg", "2019:06:15 10:20:30", false},
        {"2019-06-15_10-20-30.jpg", "2019:06:15 10:20:30", false},
        {"Screenshot_20190615-102030.png", "2019:06:15 10:20:30", false},
        {"Screenshot_20190615-102030_Chrome.jpg", "2019:06:15 10:20:30", false},
        {"Screenshot_2019-06-15-10-20-30.png", "2019:06:15 10:20:30", false},
        {"Screenshot 2019-06-15 at 10.20.30.png", "2019:06:15 10:20:30", false},
        {"Screenshot 2019-06-15 at 10.20.30 PM.png", "2019:06:15 22:20:30", false},
        {"Screenshot 2019-06-15 at 12.20.30\xE2\x80\xAF"
         "AM.png",
         "2019:06:15 00:20:30", false},
        {"Screenshot 2019-06-15 at 12.20.30 pm.png", "2019:06:15 12:20:30", false},
        {"Screen Shot 2019-06-15 at 10.20.30 AM.png", "2019:06:15 10:20:30", false},
        {"Screen Shot 2019-06-15 at 10.20.30.png", "2019:06:15 10:20:30", false},
        {"Screenshot from 2019-06-15 10-20-30.png", "2019:06:15 10:20:30", false},
        {"Screenshot 2019-06-15 102030.png", "2019:06:15 10:20:30", false},
        {"signal-2019-06-15-102030.jpg", "2019:06:15 10:20:30", false},
        {"signal-2019-06-15-10-20-30-123.jpg", "2019:06:15 10:20:30", false},
        {"WhatsApp Image 2019-06-15 at 10.20.30.jpeg", "2019:06:15 10:20:30", false},
        {"WhatsApp Image 2019-06-15 at 10.20.30 (1).jpeg", "2019:06:15 10:20:30", false},
        {"PHOTO-2019-06-15-10-20-30.jpg", "2019:06:15 10:20:30", false},
        {"IMG-20190615-WA0001.jpg", "2019:06:15 00:00:00", true},
        {"VID-20190615-WA0012.jpg", "2019:06:15 00:00:00", true},
        {"IMG_20200229_235959.jpg", "2020:02:29 23:59:59", false},
        {"/photos/2019/IMG_20190615_102030.jpg", "2019:06:15 10:20:30", false},
    };
    for (const TCase& C : Cases) {
        TNameDate D;
        // A name that gives no date ends the whole test, as D would hold nothing to compare. The
        // checks below only record a failure and let the loop go on.
        ASSERT_TRUE(DateFromFileName(C.Name, D)) << C.Name;
        EXPECT_EQ(D.Text, C.Text) << C.Name;
        EXPECT_EQ(D.DateOnly, C.DateOnly) << C.Name;
        // No row pins a form to its number; it only has to be non-negative.
        EXPECT_GE(D.Form, 0) << C.Name;
    }
}

// IMG_20200229_235959.jpg passes above while IMG_20190229_102030.jpg fails here, so the length of
// February has to follow the year.
TEST(NameDatesTest, NamesWithoutADateTellNone) {
    for (const char* Name : {
             "IMG_1234.JPG",
             "DSC_0001.JPG",
             "DSC01234.JPG",
             "P1010001.JPG",
             "DJI_0001.JPG",
             "20190615.jpg",             // a date where the form needs a time
             "IMG_20190615.jpg",         // the same
             "IMG-20190615.jpg",         // WhatsApp's form without its number
             "IMG_20191345_102030.jpg",  // month 13
             "IMG_20190230_102030.jpg",  // 30 February
             "IMG_20190229_102030.jpg",  // 29 February of a common year
             "IMG_20190615_252030.jpg",  // hour 25
             "IMG_20190615_106030.jpg",  // minute 60
             "IMG_00000615_102030.jpg",  // year 0
             "IMG_20190615_1020301.jpg", // one digit too many
             "IMG_2019061_102030.jpg",   // one too few
             "IMG_20190615_10203.jpg",
             "2019-06-15.jpg",
             "2019-06-15 10.20.jpg",
             "Screenshot 2019-06-15 at 13.20.30 PM.png", // 13 on a 12-hour clock
             "Screenshot 2019-06-15 at 00.20.30 AM.png",
             "Copy of IMG_20190615_102030.jpg", // not at the start
             "xIMG_20190615_102030.jpg",
             "",
             "/",
             "IMG_20190615_102030/", // a folder's name is no file name
             "signal-2019-06-15.jpg",
         }) {
        TNameDate D;
        // Printing D.Text shows which date was wrongly read from the name.
        EXPECT_FALSE(DateFromFileName(Name, D)) << Name << " gave " << D.Text;
    }
}

} // namespace
