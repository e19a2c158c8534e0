// The export table against what the built library really exports: every row
// is reachable by name (and, in tavrel32, by its @N alias), nothing else is
// exported, the argument byte counts match the parameter types, and the DLLs
// import only KERNEL32 and msvcrt.
#include "support/check.hpp"
#include "tavrel.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "frame/library_names.inc"

namespace {

// The exported data as the library was loaded, read before any test runs:
// the Kemeny-search tests change Sav, and the order of the tests is the
// linker's.
double* const kPerAtLoad = Per;
const double kSavAtLoad = Sav;

// Bytes a parameter occupies in the 32-bit stdcall argument area.
template <class T> struct arg_bytes { static constexpr int value = std::is_pointer<T>::value ? 4 : int(sizeof(T)); };
template <> struct arg_bytes<double> { static constexpr int value = 8; };
template <> struct arg_bytes<long double> { static constexpr int value = 12; };
template <class F> struct params_bytes;
template <class R, class... A> struct params_bytes<R(A...)> {
    static constexpr int value = (0 + ... + arg_bytes<std::decay_t<A>>::value);
};

#define TV_PLAIN(ret, name, params, bytes) \
    static_assert(params_bytes<ret params>::value == bytes, #name ": alias byte count does not match its parameters");
#define TV_ENCODED(ret, name, params, symbol)
#define TV_ENCODED_STD(ret, name, params, symbol, bytes) \
    static_assert(params_bytes<ret params>::value == bytes, #name ": alias byte count does not match its parameters");
#define TV_DATA(type, name)
#include "tavrel_exports.inc"
#undef TV_PLAIN
#undef TV_ENCODED
#undef TV_ENCODED_STD
#undef TV_DATA

struct Row {
    std::string name;      // the exported symbol
    bool standard;         // __stdcall in tavrel32, exported again as name@N
    int bytes;
    bool encoded;
};

std::vector<Row> table_rows() {
    std::vector<Row> rows;
#define TV_PLAIN(ret, name, params, bytes) rows.push_back({#name, true, bytes, false});
#define TV_ENCODED(ret, name, params, symbol) rows.push_back({symbol, false, 0, true});
#define TV_ENCODED_STD(ret, name, params, symbol, bytes) rows.push_back({symbol, true, bytes, true});
#define TV_DATA(type, name) rows.push_back({#name, false, 0, false});
#include "tavrel_exports.inc"
#undef TV_PLAIN
#undef TV_ENCODED
#undef TV_ENCODED_STD
#undef TV_DATA
    return rows;
}

TEST(ExportTable, EveryRowIsALibraryNameAndNoneTwice) {
    std::set<std::string> known(std::begin(kLibraryPlainNames), std::end(kLibraryPlainNames));
    known.insert(std::begin(kLibraryEncodedNames), std::end(kLibraryEncodedNames));
    known.insert("Per");
    known.insert("Sav");
    ASSERT_EQ(known.size(), 374u + 25u + 2u);
    std::set<std::string> seen;
    for (const Row& r : table_rows()) {
        EXPECT_TRUE(known.count(r.name)) << r.name << " is not a routine of the library";
        EXPECT_TRUE(seen.insert(r.name).second) << r.name << " appears twice";
    }
    // What is still to be built shows up here instead of going unnoticed.
    std::vector<std::string> missing;
    for (const auto& k : known)
        if (!seen.count(k)) missing.push_back(k);
    std::printf("[ export table ] %zu of %zu names built, %zu to go\n", seen.size(), known.size(), missing.size());
}

#if defined(_WIN32)

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Image {
    HMODULE module;
    const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(module); }
    const IMAGE_NT_HEADERS* nt() const {
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(base() + dos->e_lfanew);
    }
    const IMAGE_DATA_DIRECTORY& dir(int which) const { return nt()->OptionalHeader.DataDirectory[which]; }

    std::set<std::string> exported_names() const {
        std::set<std::string> names;
        const auto& d = dir(IMAGE_DIRECTORY_ENTRY_EXPORT);
        if (d.Size == 0) return names;
        auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base() + d.VirtualAddress);
        auto name_rvas = reinterpret_cast<const DWORD*>(base() + exp->AddressOfNames);
        for (DWORD i = 0; i < exp->NumberOfNames; ++i)
            names.insert(reinterpret_cast<const char*>(base() + name_rvas[i]));
        return names;
    }

    std::set<std::string> imported_dlls() const {
        std::set<std::string> dlls;
        const auto& d = dir(IMAGE_DIRECTORY_ENTRY_IMPORT);
        if (d.Size == 0) return dlls;
        for (auto imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base() + d.VirtualAddress); imp->Name != 0; ++imp)
            dlls.insert(lower(reinterpret_cast<const char*>(base() + imp->Name)));
        return dlls;
    }
};

constexpr bool kStdcallBuild = sizeof(void*) == 4;

// GetProcAddress as a generic function pointer, ready to cast to the routine's type.
using generic_fn = void (*)();
generic_fn proc(HMODULE module, const char* name) { return reinterpret_cast<generic_fn>(GetProcAddress(module, name)); }

std::set<std::string> expected_exports() {
    std::set<std::string> names;
    for (const Row& r : table_rows()) {
        names.insert(r.name);
        if (kStdcallBuild && r.standard) names.insert(r.name + "@" + std::to_string(r.bytes));
    }
    return names;
}

class DllExports : public ::testing::Test {
protected:
    void SetUp() override {
        image_.module = LoadLibraryA(TAVREL_DLL_NAME);
        ASSERT_NE(image_.module, nullptr) << "cannot load " << TAVREL_DLL_NAME;
    }
    void TearDown() override {
        if (image_.module) FreeLibrary(image_.module);
    }
    Image image_{};
};

TEST_F(DllExports, ExportedNamesAreExactlyTheTable) {
    const auto actual = image_.exported_names();
    const auto expected = expected_exports();
    for (const auto& n : expected) EXPECT_TRUE(actual.count(n)) << "not exported: " << n;
    for (const auto& n : actual) EXPECT_TRUE(expected.count(n)) << "exported but not in the table: " << n;
    for (const auto& n : expected) EXPECT_NE(GetProcAddress(image_.module, n.c_str()), nullptr) << n;
    if (!kStdcallBuild) {
        for (const auto& n : actual) EXPECT_EQ(n.find('@'), std::string::npos) << "alias in tavrel64: " << n;
    }
}

TEST_F(DllExports, ImportsOnlyKernel32AndMsvcrt) {
    EXPECT_EQ(image_.imported_dlls(), (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

TEST_F(DllExports, CallsByNameAliasAndEncodedName) {
    double x[] = {1.0, 2.0, 4.0};
    using PlainSum = double(TV_STD*)(const double*, tv_long);
    auto by_name = reinterpret_cast<PlainSum>(proc(image_.module, "VectorSum"));
    ASSERT_NE(by_name, nullptr);
    EXPECT_BITS(by_name(x, 3), 7.0);
    if (kStdcallBuild) {
        auto by_alias = reinterpret_cast<PlainSum>(proc(image_.module, "VectorSum@8"));
        ASSERT_EQ(by_alias, by_name);
        EXPECT_BITS(by_alias(x, 3), 7.0);
    }
    using EncodedMax = double (*)(double*, tv_long, tv_long*);
    auto max_of = reinterpret_cast<EncodedMax>(proc(image_.module, "_Z9MaximumOfPdlPl"));
    ASSERT_NE(max_of, nullptr);
    tv_long pos = -1;
    EXPECT_BITS(max_of(x, 3, &pos), 4.0);
    EXPECT_EQ(pos, 2);

    auto per = reinterpret_cast<double**>(GetProcAddress(image_.module, "Per"));
    auto sav = reinterpret_cast<double*>(GetProcAddress(image_.module, "Sav"));
    ASSERT_NE(per, nullptr);
    ASSERT_NE(sav, nullptr);
    EXPECT_EQ(per, &Per);
    EXPECT_EQ(sav, &Sav);
    EXPECT_EQ(*per, nullptr);
    EXPECT_EQ(kPerAtLoad, nullptr);
    EXPECT_BITS(kSavAtLoad, 0.0);
}

#else  // native build: the plain names and the data resolve in the shared object

TEST(SharedObjectExports, PlainNamesAndDataResolve) {
    void* so = dlopen(TAVREL_DLL_NAME, RTLD_NOW);
    ASSERT_NE(so, nullptr) << dlerror();
    for (const Row& r : table_rows()) {
        if (!r.encoded) {
            EXPECT_NE(dlsym(so, r.name.c_str()), nullptr) << r.name;
        }
    }
    auto per = static_cast<double**>(dlsym(so, "Per"));
    ASSERT_NE(per, nullptr);
    EXPECT_EQ(*per, nullptr);
    dlclose(so);
}

#endif

}  // namespace
