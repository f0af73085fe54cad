// A scratch folder and an initialised reading context for reader tests.
#pragma once

#include "exif/MyExif.h"
#include "tests/support/CorpusDir.h"
#include "tests/support/ExifJpegBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A scratch folder removed after each test, with helpers that write files
// into it.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern = (std::filesystem::temp_directory_path() / "exiftest.XXXXXX").string();
        // mkdtemp replaces the X's inside Pattern's own buffer, so the folder's real name is known
        // only after the call; on failure Dir stays empty.
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
    }
    void TearDown() override {
        // Errors from the removal land in Ec and are dropped, so a failed cleanup does not fail
        // the test.
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }

    std::string PathOf(const std::string& Name) const { return Dir + "/" + Name; }
    std::string Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
        const std::string Path = PathOf(Name);
        // A failed write is recorded but does not stop the test; the path is returned either way.
        EXPECT_TRUE(WriteBytes(Path, Bytes));
        return Path;
    }
    std::string Write(const std::string& Name, const ExifJpegBuilder& B,
                      ExifJpegLayout* L = nullptr) {
        return Write(Name, B.Build(L));
    }

    std::string Dir;
};

class ExifFilesTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        // A fatal assertion in the base SetUp leaves only that function, so Info is initialised
        // even then.
        ScratchFolderTest::SetUp();
        InitExifInfo(Info);
    }

    ExifInfo Info;
};
