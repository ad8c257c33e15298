/*
 * Computes the paint constant set from a reading file through a chain of calls. Compute calls
 * CPaintStandardList::Load, whose record walk hands each body to AddReading; then SubtractAir,
 * then ComputeMembers, which ends in InvertK. Each step that fails has already shown its message,
 * and Compute then returns kStopped. m_bComputed becomes true only after the whole chain succeeds,
 * and LineValues checks it. ComputeMembers reads the standards by their position in kLookupOrder,
 * and InvertK finds PB, WOOD, CONCRETE and STEEL again by name.
 */
#include "vdt/calib/paint_calibration.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_layout.h"
#include "readings/reading_walk.h"
#include "vdt/calib/messages.h"
#include "vdt/report/cell_text.h"

namespace {

// Returned by Compute after any stop; 0 means the set was computed.
constexpr int kStopped = 201;
// The header's first float is compared with this; a lower version loads nothing.
constexpr float kMinimumVersion = 4.0f;
// The user-field name whose value names the standard; the match is exact and case-sensitive, after
// trailing blanks are trimmed.
constexpr char kComponentField[] = "Component";
// Paint readings keep their results after a 68-byte header in 80-byte entries, whatever
// the body's layout byte says.
constexpr std::size_t kPaintResultsHeader = 68;
constexpr std::size_t kPaintResultEntry = 80;
// A result's float value lies 8 bytes into its 80-byte entry.
constexpr std::size_t kResultValueOffset = 8;
// The user-field count byte sits at the section offset itself, and the entries start 4 bytes
// later.
constexpr std::size_t kUserFieldsHeader = 4;
// The body's u32 at offset 24 is the results section's offset; that section's signed count byte
// lies 2 bytes further on.
constexpr std::size_t kResultsOffsetField = 24;
// The body's u32 at offset 28 is the user-field section's offset.
constexpr std::size_t kUserFieldOffsetField = 28;

// The standards in the order they are looked up, with the message for each one missing.
struct StandardName {
    const char *component;
    const char *missing;
};
// ComputeMembers indexes its found array by position here (0 AL to 8 NIST3); CONCRETE and STEEL
// (9, 10) are only checked for presence there, and InvertK uses them.
constexpr StandardName kLookupOrder[] = {
    {"AL", "AL Missing"},       {"AIR", "AIR Missing"},     {"WOOD", "WOOD Missing"},
    {"BLANK", "BLANK Missing"}, {"PB", "PB Missing"},       {"BR", "BR Missing"},
    {"SR", "SR Missing"},       {"ZN", "ZN Missing"},       {"NIST3", "NINST3 Missing"},
    {"CONCRETE", "CONCRETE Missing"}, {"STEEL", "STEEL Missing"},
};

// True when a section of count entries after its header lies inside the body.
bool sectionFits(std::size_t size, std::size_t offset, std::size_t header, std::size_t entry, int count)
{
    // A zero or negative count (the count byte is signed) means no entries, so the loops over it
    // run zero times.
    if (count <= 0)
        return true;
    // offset <= size is tested first so that size - offset cannot wrap. Example: size 300, offset
    // 100, header 68, entry 80 gives (300 - 100 - 68) / 80 = 1, so a count of 1 fits and 2 does
    // not.
    return offset <= size && header <= size - offset && (size - offset - header) / entry >= std::size_t(count);
}

std::string member(float value)
{
    // Every member shown or copied is rendered through this, with precision 6.
    return fixedText(value, 6);
}

std::string quad(const std::array<float, 4> &v, const char *between)
{
    // Four values joined by the separator, with none after the last; CopyText adds its own
    // trailing comma.
    return member(v[0]) + between + member(v[1]) + between + member(v[2]) + between + member(v[3]);
}

} // namespace

// Entries must follow the order LineValues pushes: 20 scalars, then KCOEF, KBACK, CompAl and
// CompAir, 24 in all (kPaintLines); the RATIO line shows fRation.
const PaintLine kPaintLineNames[kPaintLines] = {
    {"CorPow ", "CorPow", "COR_POW"},     {"Saturation ", "Saturation", "SATURATION"},
    {"NLBpS", "NLBpS", "NLBpS"},          {"RATIO", "RATIO", "RATIO"},
    {"ZNpCOMP", "ZNpCOMP", "ZNpCOMP"},    {"SRpCOMP", "SRpCOMP", "SRpCOMP"},
    {"BRpCOMP", "BRpCOMP", "BRpCOMP"},    {"LApCOMP", "LApCOMP", "LApCOMP"},
    {"LBpCOMP", "LBpCOMP", "LBpCOMP"},    {"LApZN", "LApZN", "LApZN"},
    {"LBpZN", "LBpZN", "LBpZN"},          {"LApSR", "LApSR", "LApSR"},
    {"LBpSR", "LBpSR", "LBpSR"},          {"LApBR", "LApBR", "LApBR"},
    {"LBpBR", "LBpBR", "LBpBR"},          {"LApFE", "LApFE", "LApFE"},
    {"LBpFE", "LBpFE", "LBpFE"},          {"BA0", "BA0", "BA0"},
    {"ZNA", "ZNA", "ZNA"},                {"ZNB", "ZNB", "ZNB"},
    {"kCoef[4]", "KCOEF", "KCOEF"},       {"KBack[4]", "KBACK", "KBACK"},
    {"CompAL", "CompAl", "COMP_AL"},      {"CompAir", "CompAir", "COMP_AIR"},
};

// --- the standards ---

CPaintStandardList::LoadResult CPaintStandardList::Load(const std::string &path, Prompter &prompter)
{
    // Cleared first, so a file that fails leaves no standards from an earlier load.
    RemoveAll();
    FileReader file;
    std::string error;
    if (!file.open(path, error)) {
        prompter.show(PromptIcon::Error,
                      formatText(msg::kReadingFileNotOpened, pathForMessage(path).c_str(), error.c_str()));
        return LoadResult::Stopped;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    file.read(header);
    float version = 0.0f;
    // If the first float cannot be read or is below 4.0, the file gets an information message and
    // Loaded with an empty list; Compute then warns that AIR is missing and stops at "AL Missing".
    if (!readF32At(header, 0, version) || version < kMinimumVersion) {
        prompter.show(PromptIcon::Information, msg::kPaintInvalidFile);
        return LoadResult::Loaded;
    }
    const auto corrupt = [&prompter] {
        prompter.show(PromptIcon::Warning, msg::kCalibCorruptReading);
        return LoadResult::Stopped;
    };
    // AddReading shows its own message before it returns false, so the Stopped case below adds
    // none.
    const WalkResult walk = walkRecordsInFile(
        path, [this, &prompter](const WalkedRecord &record) { return AddReading(record.body, prompter); });
    switch (walk.stop) {
    case WalkStop::Stopped:
        return LoadResult::Stopped;
    case WalkStop::EndOfFile:
        // A file that ends right after its last record (no table) is read all the same.
        if (walk.records > 0)
            prompter.show(PromptIcon::Warning, msg::kUnexpectedErrorOpening461);
        return LoadResult::Loaded;
    // Framing errors in any record stop the load with the corrupt-reading warning.
    case WalkStop::LengthTooLarge:
    case WalkStop::LengthTooShort:
    case WalkStop::Truncated:
    case WalkStop::ReadError:
        return corrupt();
    // Any other stop reason counts as loaded.
    default:
        return LoadResult::Loaded;
    }
}

bool CPaintStandardList::AddReading(std::span<const std::uint8_t> body, Prompter &prompter)
{
    const auto corrupt = [&prompter] {
        prompter.show(PromptIcon::Warning, msg::kCalibCorruptReading);
        return false;
    };
    ByteReader r(body);
    r.seek(kUserFieldOffsetField);
    const std::uint32_t fields = r.u32();
    r.seek(fields);
    const int fieldCount = r.i8();
    // The whole user-field section is checked against the body before any field text is read.
    if (!r.ok() || !sectionFits(body.size(), fields, kUserFieldsHeader, USER_FIELD_ENTRY_SIZE, fieldCount))
        return corrupt();
    bool named = false;
    PAINT_STANDARD standard;
    r.seek(fields + kUserFieldsHeader);
    for (int i = 0; i < fieldCount; ++i) {
        // Each field is a name text followed by a value text, each kUserFieldTextSize bytes; if
        // several Component fields have a value, the last one wins.
        const std::string name = trimRight(r.fixedText(kUserFieldTextSize));
        const std::string value = trimRight(r.fixedText(kUserFieldTextSize));
        if (name == kComponentField && !value.empty()) {
            standard.component = value;
            named = true;
        }
    }
    // A reading without a component is skipped rather than refused, and returning true lets the
    // walk go on.
    if (!named)
        return true;

    r.seek(kResultsOffsetField);
    const std::uint32_t results = r.u32();
    r.seek(std::size_t(results) + 2);
    const int count = r.i8();
    if (!r.ok() || !sectionFits(body.size(), results, kPaintResultsHeader, kPaintResultEntry, count))
        return corrupt();
    // More than 32 results refuses the reading and stops the load; it is never cut short.
    if (count > kPaintValues) {
        prompter.show(PromptIcon::Warning,
                      formatText(msg::kPaintTooManyResults, standard.component.c_str(), count, kPaintValues));
        return false;
    }
    // Values from count up to 31 keep the 0 the array starts with.
    standard.count = count;
    for (int k = 0; k < count; ++k) {
        r.seek(results + kPaintResultsHeader + std::size_t(k) * kPaintResultEntry + kResultValueOffset);
        standard.v[std::size_t(k)] = r.f32();
    }
    if (!r.ok())
        return corrupt();
    // Duplicate names are kept, but Find returns the first, so a later reading of the same
    // standard is never used by the computation.
    m_Standards.push_back(std::move(standard));
    return true;
}

bool CPaintStandardList::SubtractAir(Prompter &prompter)
{
    const int air = Find("AIR");
    if (air < 0) {
        prompter.show(PromptIcon::Warning, msg::kAirNotFound);
        return false;
    }
    // Only other standards are changed, so AIR keeps its raw values, and fCompAir and fKBack come
    // from them unsubtracted.
    const PAINT_STANDARD airValues = m_Standards[std::size_t(air)];
    for (std::size_t i = 0; i < m_Standards.size(); ++i) {
        if (int(i) == air)
            continue;
        PAINT_STANDARD &standard = m_Standards[i];
        // AIR's values beyond its own results count as 0.
        for (int k = 0; k < standard.count; ++k)
            standard.v[std::size_t(k)] -= airValues.v[std::size_t(k)];
    }
    return true;
}

int CPaintStandardList::Find(const std::string &component) const
{
    // Linear, exact and case-sensitive; the first match wins.
    for (std::size_t i = 0; i < m_Standards.size(); ++i)
        if (m_Standards[i].component == component)
            return int(i);
    return -1;
}

// --- the computation ---

int CPaintCalibration::Compute(const std::string &path, Prompter &prompter)
{
    // Reset first, so LineValues shows placeholders after any stop, and members a stopped run
    // never reached stay 0.
    m_bComputed = false;
    m_Param = {};
    if (m_Standards.Load(path, prompter) == CPaintStandardList::LoadResult::Stopped)
        return kStopped;
    // The result is ignored: without AIR, the lookup in ComputeMembers stops anyway with "AIR
    // Missing", or with "AL Missing" if AL is absent too, because AL is looked up first.
    m_Standards.SubtractAir(prompter);
    // Fixed members that no reading changes.
    m_Param.fCorPow = 2.1f;
    m_Param.fSaturation = 9.97f;
    if (!ComputeMembers(prompter))
        return kStopped;
    m_bComputed = true;
    return 0;
}

bool CPaintCalibration::ComputeMembers(Prompter &prompter)
{
    STRUCT_PAINT_PARAM &p = m_Param;
    // Pointers into the vector stay valid because nothing is added after Load.
    const PAINT_STANDARD *found[std::size(kLookupOrder)] = {};
    for (std::size_t i = 0; i < std::size(kLookupOrder); ++i) {
        const int index = m_Standards.Find(kLookupOrder[i].component);
        if (index < 0) {
            prompter.show(PromptIcon::Warning, kLookupOrder[i].missing);
            return false;
        }
        found[i] = &m_Standards[index];
    }
    const auto &AL = found[0]->v;
    const auto &AIR = found[1]->v;
    const auto &W = found[2]->v;
    const auto &B = found[3]->v;
    const auto &P = found[4]->v;
    const auto &R = found[5]->v;
    const auto &S = found[6]->v;
    const auto &Z = found[7]->v;
    const auto &N = found[8]->v;
    // A divisor of 0 would put infinities or NaNs into the analyzer's constants.
    const auto nonZero = [&prompter](float divisor, const char *standard) {
        if (divisor != 0.0f)
            return true;
        prompter.show(PromptIcon::Warning, formatText(msg::kPaintZeroDivisor, standard));
        return false;
    };

    // CompAl reads AL's air-subtracted value 20, while CompAir reads AIR's raw value 20.
    p.fCompAl = AL[20];
    p.fCompAir = AIR[20];
    for (std::size_t i = 0; i < 4; ++i)
        p.fKBack[i] = AIR[9 + i];

    if (!nonZero(W[4], "WOOD"))
        return false;
    // 0.0005 is a double, so this is computed in double and then narrowed. Example: W[1] = 2 and
    // W[4] = 1000 give 0.002 - 0.0005 = 0.0015.
    p.fLApCOMP = static_cast<float>(W[1] / W[4] - 0.0005);
    p.fLBpCOMP = static_cast<float>(W[2] / W[4] - 0.0005);
    p.fZNpCOMP = W[0] / W[4];
    p.fSRpCOMP = W[13] / W[4];
    p.fBRpCOMP = W[17] / W[4];

    p.fBA0 = B[19];

    // Both divisors of the fZNA formula are checked before it runs; both failures name PB.
    if (!nonZero(P[4], "PB") || !nonZero(P[1] - W[1] * W[4] / P[4], "PB"))
        return false;
    p.fZNA = (W[1] - (W[4] / P[4]) * W[21]) / (P[1] - W[1] * W[4] / P[4]);
    // W[4] was already found nonzero above.
    p.fZNB = (W[21] - p.fZNA * W[1]) / W[4];
    p.fLApFE = 0.0f;
    p.fLBpFE = 0.0f;

    // BR's divisor takes R[18] compensated by the same WOOD ratio as fBRpCOMP.
    const float D = R[17] - (W[17] / W[4]) * R[18];
    if (!nonZero(D, "BR"))
        return false;
    p.fLApBR = (R[1] - p.fLApCOMP * R[3]) / D;
    p.fLBpBR = (R[2] - p.fLBpCOMP * R[3]) / D;

    const float srDivisor = S[13] - p.fSRpCOMP * S[4];
    if (!nonZero(srDivisor, "SR"))
        return false;
    p.fLApSR = (S[1] - p.fLApCOMP * S[4]) / srDivisor;
    // The Lb members take the La compensation, as they always have.
    p.fLBpSR = (S[2] - p.fLApCOMP * S[4]) / srDivisor;

    const float znDivisor = Z[0] - p.fZNpCOMP * Z[4];
    if (!nonZero(znDivisor, "ZN"))
        return false;
    p.fLApZN = (Z[1] - p.fLApCOMP * Z[4]) / znDivisor;
    // Zn's Lb member also takes the La compensation, like SR's.
    p.fLBpZn = (Z[2] - p.fLApCOMP * Z[4]) / znDivisor;

    if (!nonZero(N[2] - N[4] * p.fLBpCOMP, "NIST3"))
        return false;
    // The 1.04 scale is a double, so both members are computed in double and narrowed; the second
    // factor is the divisor just checked.
    p.fRation = static_cast<float>(1.04 * (N[1] - N[4] * p.fLApCOMP) / (N[2] - N[4] * p.fLBpCOMP));
    p.fNLBpS = static_cast<float>(1.04 * (N[2] - N[4] * p.fLBpCOMP));

    // The set is complete only if the K inversion also succeeds.
    return InvertK(prompter);
}

bool CPaintCalibration::InvertK(Prompter &prompter)
{
    // Columns: PB, WOOD, CONCRETE, STEEL (air-subtracted); rows: their values 9 to 12.
    const char *const names[4] = {"PB", "WOOD", "CONCRETE", "STEEL"};
    // Find cannot return -1 here: InvertK runs only after ComputeMembers has found all four names
    // in kLookupOrder.
    const PAINT_STANDARD *columns[4];
    for (int j = 0; j < 4; ++j)
        columns[j] = &m_Standards[m_Standards.Find(names[j])];
    // K[i][j] is value 9 + i of column j's standard; U starts as the identity and becomes K's
    // inverse.
    float K[4][4];
    float U[4][4] = {};
    for (int i = 0; i < 4; ++i) {
        U[i][i] = 1.0f;
        for (int j = 0; j < 4; ++j)
            K[i][j] = columns[j]->v[std::size_t(9 + i)];
    }
    // Gauss-Jordan without row exchanges; a zero pivot would leave the inverse wrong.
    const auto pivotOk = [&](int k) {
        if (K[k][k] != 0.0f)
            return true;
        prompter.show(PromptIcon::Warning, formatText(msg::kPaintZeroDivisor, names[k]));
        return false;
    };
    // Subtracts f times row k from row r in both K and U; a row that is already 0 in column k is
    // left alone.
    const auto eliminate = [&](int r, int k) {
        if (K[r][k] == 0.0f)
            return;
        const float f = K[r][k] / K[k][k];
        for (int j = 0; j < 4; ++j) {
            K[r][j] -= f * K[k][j];
            U[r][j] -= f * U[k][j];
        }
    };
    // The first pass clears above the diagonal from the last column back, the second clears below
    // it, and the third scales the diagonal to 1. Pivots are checked again in each pass because
    // elimination changes them; a zero pivot names the standard of that column.
    for (int k = 3; k >= 1; --k) {
        if (!pivotOk(k))
            return false;
        for (int r = k - 1; r >= 0; --r)
            eliminate(r, k);
    }
    for (int k = 0; k <= 2; ++k) {
        if (!pivotOk(k))
            return false;
        for (int r = k + 1; r <= 3; ++r)
            eliminate(r, k);
    }
    for (int k = 0; k < 4; ++k) {
        if (!pivotOk(k))
            return false;
        // A pivot already at 1 needs no scaling.
        if (K[k][k] == 1.0f)
            continue;
        const float scale = 1 / K[k][k];
        for (int j = 0; j < 4; ++j) {
            K[k][j] *= scale;
            U[k][j] *= scale;
        }
    }
    // Only row 0 of the inverse is kept as fKCoef.
    for (int i = 0; i < 4; ++i)
        m_Param.fKCoef[std::size_t(i)] = U[0][i];
    return true;
}

// --- output ---

std::vector<std::string> CPaintCalibration::LineValues() const
{
    std::vector<std::string> values;
    // Before a full computation, every line shows its placeholder instead of a value.
    if (!m_bComputed) {
        for (const PaintLine &line : kPaintLineNames)
            values.emplace_back(line.placeholder);
        return values;
    }
    const STRUCT_PAINT_PARAM &p = m_Param;
    // This order matches the first 20 entries of kPaintLineNames.
    for (float v : {p.fCorPow, p.fSaturation, p.fNLBpS, p.fRation, p.fZNpCOMP, p.fSRpCOMP, p.fBRpCOMP, p.fLApCOMP,
                    p.fLBpCOMP, p.fLApZN, p.fLBpZn, p.fLApSR, p.fLBpSR, p.fLApBR, p.fLBpBR, p.fLApFE, p.fLBpFE,
                    p.fBA0, p.fZNA, p.fZNB})
        values.push_back(member(v));
    // KCOEF and KBACK each take one line holding four comma-separated values.
    values.push_back(quad(p.fKCoef, ", "));
    values.push_back(quad(p.fKBack, ", "));
    values.push_back(member(p.fCompAl));
    values.push_back(member(p.fCompAir));
    return values;
}

std::string CPaintCalibration::CopyText() const
{
    const STRUCT_PAINT_PARAM &p = m_Param;
    std::string text = "STRUCT_PAINT_PARAM stPaintParam = \r\n{\r\n";
    const auto line = [&text](float value, const char *name) {
        // Each line is the value, a tab, a comma and a tab, then a comment naming the member.
        text += member(value) + "\t,\t// float " + name + ";\r\n";
    };
    line(p.fCorPow, "fCorPow");
    line(p.fSaturation, "fSaturation");
    line(p.fNLBpS, "fNLBpS");
    line(p.fRation, "fRation");
    text += "\r\n";
    line(p.fZNpCOMP, "fZNpCOMP");
    line(p.fSRpCOMP, "fSRpCOMP");
    line(p.fBRpCOMP, "fBRpCOMP");
    line(p.fLApCOMP, "fLApCOMP");
    line(p.fLBpCOMP, "fLBpCOMP");
    text += "\r\n";
    line(p.fLApZN, "fLApZN");
    line(p.fLBpZn, "fLBpZn");
    line(p.fLApSR, "fLApSR");
    line(p.fLBpSR, "fLBpSR");
    line(p.fLApBR, "fLApBR");
    line(p.fLBpBR, "fLBpBR");
    line(p.fLApFE, "fLApFE");
    line(p.fLBpFE, "fLBpFE");
    text += "\r\n";
    line(p.fBA0, "fBA0");
    line(p.fZNA, "fZNA");
    line(p.fZNB, "fZNB");
    text += "\r\n";
    // The "\t," joins four values, and the literal after them adds the fourth value's comma.
    text += quad(p.fKCoef, "\t,") + ",\t// fKCoef[4];\r\n";
    text += quad(p.fKBack, "\t,") + ",\t// fKBack[4];\r\n";
    text += "\r\n";
    line(p.fCompAl, "fCompAl");
    line(p.fCompAir, "fCompAir");
    text += "\r\n";
    // The two trailing fields are written as literal 0, not read from m_Param.
    text += "0\t,\t// unsigned short in uiReserved;\r\n";
    text += "0\t,\t// unsigned short in uiChecksum;\r\n";
    text += "};\r\n";
    return text;
}
