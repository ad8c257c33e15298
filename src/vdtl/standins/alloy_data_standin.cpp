// A stand-in for an alloy data object as its maker ships one: it exports the library's
// global data, header and records from its own memory. Built several times with other
// settings (kind, version, a missing export) for the demo and the tests.
//
//   STANDIN_SUPER      super-alloy records (GetAlloyArrayS) instead of alloy records
//   STANDIN_VERSION    the version number in the global data
//   STANDIN_NO_RECORDS leave out the record export
//   STANDIN_COUNT      the alloy count announced (default: the records it holds)

#include <cstdint>
#include <cstring>

#ifndef STANDIN_VERSION
#define STANDIN_VERSION 4.0f
#endif

namespace {
#pragma pack(push, 1)
struct GlobalData {
    std::int32_t alloyCount;
    float version;
};
struct Header {
    char name[32];
    std::int16_t alloyCount;
    std::int16_t elementCount;
    char symbols[32][4];
    std::uint8_t atomicNumbers[32];
};
struct Range {
    std::int16_t min, max, spare;
};
struct Alloy {
    char name[20];
    Range elements[32];
    std::int16_t reserved;
    std::uint8_t sources;
    std::uint8_t last;
};
struct SuperAlloy {
    char name[20];
    float values[32];
    std::uint8_t sources;
    std::uint8_t tail[3];
};
#pragma pack(pop)
static_assert(sizeof(Header) == 196 && sizeof(Alloy) == 216 && sizeof(SuperAlloy) == 152);

// Slots of the default element table: Ti V Cr Mn Fe Co Ni Cu Hf Zn Ta W Se Pb Re Bi Zr Nb
// Mo Al Ag Pd Sn Sb.
const char *const kSymbols[24] = {"Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Hf", "Zn", "Ta", "W",
                                  "Se", "Pb", "Re", "Bi", "Zr", "Nb", "Mo", "Al", "Ag", "Pd", "Sn", "Sb"};
const std::uint8_t kNumbers[24] = {22, 23, 24, 25, 26, 27, 28, 29, 72, 30, 73, 74,
                                   34, 82, 75, 83, 40, 41, 42, 13, 47, 46, 50, 51};
enum Slot { Ti, V, Cr, Mn, Fe, Co, Ni, Cu, Hf, Zn, Ta, W, Se, Pb, Re, Bi, Zr, Nb, Mo, Al, Ag, Pd, Sn, Sb };

struct Grade {
    const char *name;
    struct {
        int slot;
        int min, max;   // hundredths of a percent
    } ranges[6];
    std::uint8_t sources;
};
const Grade kGrades[] = {
    {"304", {{Cr, 1800, 2000}, {Ni, 800, 1050}, {Mn, 0, 200}, {Fe, 6600, 7400}, {-1, 0, 0}}, 0x05},
    {"316", {{Cr, 1600, 1800}, {Ni, 1000, 1400}, {Mo, 200, 300}, {Fe, 6200, 7000}, {-1, 0, 0}}, 0x05},
    {"321", {{Cr, 1700, 1900}, {Ni, 900, 1200}, {Ti, 30, 70}, {Fe, 6600, 7300}, {-1, 0, 0}}, 0x01},
    {"410", {{Cr, 1150, 1350}, {Ni, 0, 75}, {Fe, 8400, 8800}, {-1, 0, 0}}, 0x01},
    {"C17200", {{Cu, 9700, 9850}, {Co, 0, 60}, {Ni, 0, 20}, {-1, 0, 0}}, 0x02},
    {"C36000", {{Cu, 6000, 6300}, {Zn, 3350, 3700}, {Pb, 250, 370}, {-1, 0, 0}}, 0x02},
    {"Ti 6Al-4V", {{Ti, 8800, 9100}, {Al, 550, 675}, {V, 350, 450}, {-1, 0, 0}}, 0x0A},
    {"Monel 400", {{Ni, 6300, 7000}, {Cu, 2800, 3400}, {Fe, 0, 250}, {-1, 0, 0}}, 0x04},
    {"Hastelloy C276", {{Ni, 5500, 6000}, {Mo, 1500, 1700}, {Cr, 1450, 1650}, {W, 300, 450}, {-1, 0, 0}}, 0x04},
    {"Zircaloy 4", {{Zr, 9700, 9900}, {Sn, 120, 170}, {Fe, 18, 24}, {-1, 0, 0}}, 0x08},
};
constexpr int kGradeCount = sizeof kGrades / sizeof kGrades[0];

struct SuperGrade {
    const char *name;
    float ni, cr, co, mo, fe, nb;
    std::uint8_t sources;
};
const SuperGrade kSuperGrades[] = {
    {"Inconel 625", 61.0f, 21.5f, 0.5f, 9.0f, 2.5f, 3.6f, 0x05},
    {"Inconel 718", 52.5f, 19.0f, 0.5f, 3.05f, 18.456f, 5.13f, 0x05},
    {"Waspaloy", 58.0f, 19.5f, 13.5f, 4.3f, 1.0f, 0.0f, 0x04},
    {"Haynes 188", 22.0f, 22.0f, 39.0f, 0.0f, 1.5f, 0.0f, 0x0C},
    {"Rene 41", 55.0f, 19.0f, 11.0f, 10.0f, 2.5f, 0.0f, 0x04},
};
constexpr int kSuperGradeCount = sizeof kSuperGrades / sizeof kSuperGrades[0];

#ifdef STANDIN_SUPER
constexpr int kHeld = kSuperGradeCount;
#else
constexpr int kHeld = kGradeCount;
#endif
#ifndef STANDIN_COUNT
#define STANDIN_COUNT kHeld
#endif

GlobalData g_global;
Header g_header;
Alloy g_alloys[kGradeCount];
SuperAlloy g_superAlloys[kSuperGradeCount];

void fill()
{
    g_global = {STANDIN_COUNT, STANDIN_VERSION};
    std::memset(&g_header, 0, sizeof g_header);
#ifdef STANDIN_SUPER
    std::strcpy(g_header.name, "Quorvel Superalloys");
#elif defined(STANDIN_ADDITIONAL)
    std::strcpy(g_header.name, "Brindax Additional");
#else
    std::strcpy(g_header.name, "Vorna Alloys");
#endif
    g_header.alloyCount = static_cast<std::int16_t>(kHeld);
    g_header.elementCount = 32;
    for (int i = 0; i < 32; ++i) {
        if (i < 24) {
            std::strcpy(g_header.symbols[i], kSymbols[i]);
            g_header.atomicNumbers[i] = kNumbers[i];
        } else {
            std::strcpy(g_header.symbols[i], "  ");
        }
    }
    std::memset(g_alloys, 0, sizeof g_alloys);
    for (int a = 0; a < kGradeCount; ++a) {
        std::strncpy(g_alloys[a].name, kGrades[a].name, 19);
        for (const auto &r : kGrades[a].ranges) {
            if (r.slot < 0)
                break;
            g_alloys[a].elements[r.slot].min = static_cast<std::int16_t>(r.min);
            g_alloys[a].elements[r.slot].max = static_cast<std::int16_t>(r.max);
        }
        g_alloys[a].sources = kGrades[a].sources;
    }
    std::memset(g_superAlloys, 0, sizeof g_superAlloys);
    for (int a = 0; a < kSuperGradeCount; ++a) {
        const SuperGrade &s = kSuperGrades[a];
        std::strncpy(g_superAlloys[a].name, s.name, 19);
        g_superAlloys[a].values[Ni] = s.ni;
        g_superAlloys[a].values[Cr] = s.cr;
        g_superAlloys[a].values[Co] = s.co;
        g_superAlloys[a].values[Mo] = s.mo;
        g_superAlloys[a].values[Fe] = s.fe;
        g_superAlloys[a].values[Nb] = s.nb;
        g_superAlloys[a].sources = s.sources;
    }
}

struct Filler {
    Filler() { fill(); }
} g_filler;
} // namespace

extern "C" {
__attribute__((visibility("default"))) const void *GetGlobalData()
{
    return &g_global;
}

__attribute__((visibility("default"))) const void *GetLibHeader()
{
    return &g_header;
}

#ifndef STANDIN_NO_RECORDS
#ifdef STANDIN_SUPER
__attribute__((visibility("default"))) const void *GetAlloyArrayS()
{
    return g_superAlloys;
}
#else
__attribute__((visibility("default"))) const void *GetAlloyArray()
{
    return g_alloys;
}
#endif
#endif
}
