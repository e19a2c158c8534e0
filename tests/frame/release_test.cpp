// What the shipped DLLs carry besides their code: a version resource that
// names the file and its version, and no debug sections (the debug
// information is split off into NAME.dll.debug).
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string module_path(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, n);
}

class ReleasedDll : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(TAVREL_DLL_NAME);
        ASSERT_NE(module_, nullptr) << "cannot load " << TAVREL_DLL_NAME;
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(ReleasedDll, VersionResourceNamesTheFileAndItsVersion) {
    const std::string path = module_path(module_);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no VERSIONINFO in " << path;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_GE(HIWORD(fixed->dwFileVersionMS), 1u);

    const auto text = [&](const char* key) {
        char* value = nullptr;
        UINT n = 0;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
        if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &n) || value == nullptr) return std::string();
        return std::string(value);
    };
    EXPECT_EQ(text("OriginalFilename"), TAVREL_DLL_NAME);
    EXPECT_EQ(text("ProductName"), "tavrel");
    EXPECT_NE(text("FileDescription").find(sizeof(void*) == 8 ? "64-bit" : "32-bit"), std::string::npos);
    const std::string version = text("FileVersion");
    EXPECT_EQ(version, text("ProductVersion"));
    EXPECT_EQ(version, std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
                           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)));
}

// Section names as the file gives them: GNU ld writes names longer than eight
// bytes (.debug_info, .gnu_debuglink) as "/offset" into the COFF string table,
// which is not mapped with the image, so the file itself is read.
std::vector<std::string> section_names(const std::string& path) {
    std::vector<std::string> names;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return names;
    std::vector<unsigned char> image;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) image.insert(image.end(), chunk, chunk + n);
    std::fclose(f);
    if (image.size() < sizeof(IMAGE_DOS_HEADER)) return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
    const std::size_t strings = nt->FileHeader.PointerToSymbolTable + 18u * nt->FileHeader.NumberOfSymbols;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        std::string name(reinterpret_cast<const char*>(section->Name),
                         strnlen(reinterpret_cast<const char*>(section->Name), IMAGE_SIZEOF_SHORT_NAME));
        if (name.size() > 1 && name[0] == '/' && nt->FileHeader.PointerToSymbolTable != 0) {
            const std::size_t at = strings + std::strtoul(name.c_str() + 1, nullptr, 10);
            if (at < image.size()) name = reinterpret_cast<const char*>(image.data() + at);
        }
        names.push_back(name);
    }
    return names;
}

TEST_F(ReleasedDll, CarriesNoDebugSectionsOnlyTheLinkToThem) {
    const auto names = section_names(module_path(module_));
    ASSERT_FALSE(names.empty());
    bool link = false;
    for (const auto& name : names) {
        EXPECT_NE(name.rfind(".debug", 0), 0u) << "debug section " << name;
        EXPECT_NE(name[0], '/') << "unresolved section name " << name;
        link = link || name == ".gnu_debuglink";
    }
    EXPECT_TRUE(link) << "no .gnu_debuglink to the split debug information";
}

}  // namespace

#endif
