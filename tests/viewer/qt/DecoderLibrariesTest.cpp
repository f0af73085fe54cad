// FFmpeg and libheif are opened by the first picture that needs them: a
// program that lists JPEG photos never maps their libraries (some eighty
// with what they pull in).
#include "viewer/qt/DecoderLibraries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

std::string Soname(const char* Lib, long Major) {
    return "lib" + std::string(Lib) + ".so." + std::to_string(Major);
}

const std::string Avformat = Soname("avformat", LIBAVFORMAT_VERSION_MAJOR);
const std::string Heif = Soname("heif", long(LIBHEIF_NUMERIC_VERSION) >> 24);

// Whether the library is in the process now (RTLD_NOLOAD opens nothing).
bool Mapped(const std::string& Name) {
    void* H = ::dlopen(Name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (H != nullptr)
        ::dlclose(H);
    return H != nullptr;
}

// Taken as the program starts, before any test has shown a picture: a
// library linked to the program would be mapped already.
const bool AvformatAtStart = Mapped(Avformat);
const bool HeifAtStart = Mapped(Heif);

} // namespace

TEST(DecoderLibraries, AreNotInTheProgramUntilAPictureNeedsThem) {
    EXPECT_FALSE(AvformatAtStart) << Avformat << " is linked to the program";
    EXPECT_FALSE(HeifAtStart) << Heif << " is linked to the program";
}

TEST(DecoderLibraries, TheFirstCallOpensThemWithEveryFunctionTheDecodersCall) {
    const TFfmpeg& Av = Ffmpeg();
    ASSERT_TRUE(Av.Loaded);
#define DATRELLE_CHECK(name) EXPECT_NE(Av.name, nullptr) << #name;
    DATRELLE_FFMPEG_FUNCTIONS(DATRELLE_CHECK)
#undef DATRELLE_CHECK
    EXPECT_TRUE(Mapped(Avformat));
    // The table is made once: a second call hands back the same one.
    EXPECT_EQ(&Ffmpeg(), &Av);

    const TLibheif& Hf = Libheif();
    ASSERT_TRUE(Hf.Loaded);
#define DATRELLE_CHECK(name) EXPECT_NE(Hf.name, nullptr) << #name;
    DATRELLE_LIBHEIF_FUNCTIONS(DATRELLE_CHECK)
#undef DATRELLE_CHECK
    EXPECT_TRUE(Mapped(Heif));
}
