#include "viewer/qt/DecoderLibraries.h"

#include <dlfcn.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A library's soname from its major version.
std::string Soname(const char* Lib, long Major) {
    return "lib" + std::string(Lib) + ".so." + std::to_string(Major);
}

// The libraries by soname, opened for good (never closed: the decoders'
// objects and threads may outlive any one picture). Empty when one of them
// cannot be opened.
std::vector<void*> OpenAll(std::initializer_list<std::string> Names) {
    std::vector<void*> Handles;
    for (const std::string& Name : Names) {
        void* H = ::dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (H == nullptr)
            return {};
        Handles.push_back(H);
    }
    return Handles;
}

// Name from the first of Handles that has it; false when none does.
template <typename F> bool Find(const std::vector<void*>& Handles, const char* Name, F& Out) {
    for (void* H : Handles)
        if (void* P = ::dlsym(H, Name); P != nullptr) {
            Out = reinterpret_cast<F>(P);
            return true;
        }
    return false;
}

#define DATRELLE_FIND(name) All = Find(Handles, #name, T.name) && All;

TFfmpeg LoadFfmpeg() {
    TFfmpeg T;
    const std::vector<void*> Handles = OpenAll({Soname("avutil", LIBAVUTIL_VERSION_MAJOR),
                                                Soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                                Soname("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                                Soname("swscale", LIBSWSCALE_VERSION_MAJOR)});
    if (Handles.empty())
        return T;
    bool All = true;
    DATRELLE_FFMPEG_FUNCTIONS(DATRELLE_FIND)
    if (!All)
        return TFfmpeg();
    // The decoder never writes to the terminal.
    T.av_log_set_level(AV_LOG_QUIET);
    T.Loaded = true;
    return T;
}

TLibheif LoadLibheif() {
    TLibheif T;
    // libheif's soname carries its major version, the top byte of the
    // numeric one ("libheif.so.1" for 1.15).
    const std::vector<void*> Handles =
        OpenAll({Soname("heif", long(LIBHEIF_NUMERIC_VERSION) >> 24)});
    if (Handles.empty())
        return T;
    bool All = true;
    DATRELLE_LIBHEIF_FUNCTIONS(DATRELLE_FIND)
    if (!All)
        return TLibheif();
    T.Loaded = true;
    return T;
}

#undef DATRELLE_FIND

} // namespace

const TFfmpeg& Ffmpeg() {
    static const TFfmpeg T = LoadFfmpeg();
    return T;
}

const TLibheif& Libheif() {
    static const TLibheif T = LoadLibheif();
    return T;
}
