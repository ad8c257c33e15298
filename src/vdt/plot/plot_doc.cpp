#include "vdt/plot/plot_doc.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_layout.h"
#include "readings/reading_walk.h"
#include "readings/spectrum_codec.h"
#include "vdt/plot/messages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

const PlotPalette kDefaultPlotPalette = {0x7B6500, 0x361F84, 0x603207, 0x404040, 0x0080FF, 0xC080FF,
                                         0x004000, 0x400000, 0x808040, 0x004080, 0x212B15};

namespace {
// Body offsets of the fields the plot reads.
constexpr std::size_t kBodyReadingNumber = 4;
// A version-1.0 body must hold at least the fields up to the spectrum offset.
constexpr std::size_t kV1BodyFieldsSize = 24;
constexpr std::size_t kStampSize = READING_STAMP_SIZE;

std::uint32_t tagValue(const char (&tag)[4])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(tag[3])) << 24;
}

bool readExactly(FileReader &in, std::uint8_t *into, std::size_t count)
{
    return in.readExact(std::span(into, count));
}

// The next 32-bit value without consuming it; false at the end of the file.
bool peekU32(FileReader &in, std::uint32_t &value)
{
    std::uint8_t b[4];
    const auto at = in.tell();
    const bool ok = readExactly(in, b, 4);
    in.seek(at);
    return ok && readU32At(b, 0, value);
}

// Whether a body holds the requested reading: its number, and the stamp at the start of
// its information block. A body whose information block lies outside it matches nothing.
bool isRequestedReading(std::span<const std::uint8_t> body, const PLOT_READING_ID &id, ReadingStamp &stamp)
{
    std::uint32_t number = 0, info = 0;
    if (!readU32At(body, kBodyReadingNumber, number) || !readU32At(body, kBodyInfoBlockOffsetField, info))
        return false;
    if (info > body.size() || body.size() - info < kStampSize)
        return false;
    std::copy_n(body.begin() + info, kStampSize, stamp.begin());
    return number == id.number && IsSameReadingKey(stamp, id.stamp);
}

// Channels stored as raw 32-bit floats after the spectrum header; false when the body
// ends first (what fits is kept).
bool readRawChannels(std::span<const std::uint8_t> body, std::size_t dataAt, std::size_t wanted,
                     std::vector<float> &values)
{
    const std::size_t room = dataAt <= body.size() ? (body.size() - dataAt) / 4 : 0;
    const std::size_t n = std::min(wanted, room);
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        readF32At(body, dataAt + 4 * i, values[i]);
    return n == wanted;
}

// The file a spectrum came from; a spectrum made in the plot (the difference) has none and
// counts as the document's.
const std::string &spectrumPath(const PLOT_SPECTRUM &s, const std::string &documentPath)
{
    return s.m_strPath.empty() ? documentPath : s.m_strPath;
}

// The readings of the spectra, each listed once, grouped by the file they came from in
// the order the files first appear: "path: Reading No n, m", each further file joined as
// "; path: Reading No n". Everything after the first "Reading No " is the reading list,
// further files' names included; a reading joins it only while the list stays within
// 100 characters, so the numbers stop where a single file's would.
std::string readingTitle(const std::vector<std::shared_ptr<PLOT_SPECTRUM>> &spectra, const std::string &documentPath)
{
    constexpr std::size_t kMaxListLength = 100;
    struct FileReadings {
        std::string path;
        std::string numbers;
    };
    std::vector<FileReadings> files;
    std::vector<std::tuple<std::string, std::uint32_t, ReadingStamp>> seen;
    const std::size_t partOverhead = formatText(msg::kPlotTitle, "", "").size() + 2; // "; " in front
    std::size_t listed = 0;
    for (const auto &s : spectra) {
        if (!s)
            continue;
        const std::string &path = spectrumPath(*s, documentPath);
        const std::tuple<std::string, std::uint32_t, ReadingStamp> key{path, s->m_nReading, s->m_stamp};
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        const std::string number = formatText("%u", s->m_nReading);
        auto file = std::find_if(files.begin(), files.end(), [&](const FileReadings &f) { return f.path == path; });
        std::size_t added = number.size();
        if (file != files.end())
            added += 2; // ", "
        else if (!files.empty())
            added += partOverhead + path.size();
        if (listed + added > kMaxListLength)
            break;
        listed += added;
        if (file == files.end())
            file = files.insert(files.end(), FileReadings{path, {}});
        else
            file->numbers += ", ";
        file->numbers += number;
    }
    if (files.empty())
        return formatText(msg::kPlotTitle, documentPath.c_str(), "");
    std::string title;
    for (const auto &file : files) {
        if (!title.empty())
            title += "; ";
        title += formatText(msg::kPlotTitle, file.path.c_str(), file.numbers.c_str());
    }
    return title;
}
} // namespace

CPlotDoc::CPlotDoc(Prompter &prompter, int activeSpectra, int osCode)
    : m_nActiveSpectra(activeSpectra), m_prompter(prompter), m_osCode(osCode)
{
}

std::string CPlotDoc::BuildTitle() const
{
    return readingTitle(m_spectra, m_strPath);
}

std::string CPlotDoc::GetTitleFilePath() const
{
    for (const auto &s : m_spectra)
        if (s)
            return spectrumPath(*s, m_strPath);
    return m_strPath;
}

const WatchedFile *CPlotDoc::WatchOf(const std::string &path) const
{
    for (const auto &file : m_files)
        if (file->Watches(path))
            return file.get();
    return nullptr;
}

bool CPlotDoc::ShowsOlderVersionOf(const std::string &path) const
{
    const WatchedFile *file = WatchOf(path);
    return file && file->Check() != FileChange::Unchanged;
}

CPlotDoc::FileVersion CPlotDoc::ReadFileVersion(const std::string &path)
{
    // Watched before it is read: a write while the plot reads counts as a change.
    std::unique_ptr<WatchedFile> watch;
    if (!WatchOf(path)) {
        watch = std::make_unique<WatchedFile>();
        watch->Remember(path);
    }
    const FileVersion version = [&] {
        // A FIFO or a device is refused at once, never waited on.
        FileReader in;
        std::string reason;
        if (!in.open(path, reason)) {
            m_prompter.show(PromptIcon::Error,
                            formatText(msg::kPlotFileOpenFailed, pathForMessage(path).c_str(), reason.c_str()));
            return FileVersion::Unreadable;
        }
        std::uint8_t b[4];
        if (!readExactly(in, b, 4))
            return FileVersion::Empty;
        float value = 0;
        readF32At(b, 0, value);
        if (value == 1.0f)
            return FileVersion::V1;
        if (value == 4.0f || value == 5.0f)
            return FileVersion::V4or5;
        return FileVersion::Other;
    }();
    // Only a file readings are read from is watched.
    if (watch && (version == FileVersion::V1 || version == FileVersion::V4or5))
        m_files.push_back(std::move(watch));
    return version;
}

int CPlotDoc::LoadByVersion(PLOT_READING_ID &id, FileVersion version)
{
    switch (version) {
    case FileVersion::V1:
        return LoadReadingV1(id);
    case FileVersion::V4or5:
        return LoadReading(id);
    default:
        return PLOT_LOAD_NOT_FOUND;
    }
}

bool CPlotDoc::OnOpenDocument(const PLOT_REQUEST &request)
{
    m_strPath = request.path;
    m_id = request.id;
    if (m_id.number == 0) {
        m_prompter.show(PromptIcon::Error, msg::kInvalidReadingNo);
        return false;
    }
    const FileVersion version = ReadFileVersion(m_strPath);
    if (version == FileVersion::Unreadable)
        return false;
    // A file another program emptied says so; a plot opens empty, as for a reading that is
    // not found.
    if (version == FileVersion::Empty)
        m_prompter.show(PromptIcon::Error, formatText(msg::kPlotFileEmpty, pathForMessage(m_strPath).c_str(),
                                                      static_cast<int>(m_id.number)));
    PLOT_READING_ID id = m_id;
    LoadByVersion(id, version);
    m_strTitle = formatText(msg::kPlotTitle, m_strPath.c_str(), formatText("%u", m_id.number).c_str());
    return true;
}

int CPlotDoc::AddReading(const PLOT_READING_ID &requested, const std::string &path)
{
    PLOT_READING_ID id = requested;
    const std::string previousPath = m_strPath;
    m_strPath = path;
    for (const auto &s : m_spectra) {
        if (s && s->m_nReading == id.number && IsSameReadingKey(s->m_stamp, id.stamp)) {
            m_prompter.show(PromptIcon::Error, formatText(msg::kReadingAlreadyExists, static_cast<int>(id.number)));
            return 0;
        }
    }
    // The plot shows one version of each file: a reading of a file that changed since the
    // plot read it (another program wrote or replaced it) is not put beside readings of
    // the older version under the same name.
    const WatchedFile *watched = WatchOf(path);
    const bool changed = watched && watched->Check() == FileChange::Changed;
    // A version-1.0 file is read by its own reader; the title names the reading only
    // when its spectra arrived.
    const FileVersion version = ReadFileVersion(m_strPath);
    if (version == FileVersion::Unreadable)
        return 1;
    const char *refusal = version == FileVersion::Empty ? msg::kPlotFileEmpty
                          : changed                     ? msg::kPlotFileChanged
                          : version == FileVersion::Other ? msg::kPlotNotAReadingFile
                                                          : nullptr;
    if (refusal) {
        m_prompter.show(PromptIcon::Error,
                        formatText(refusal, pathForMessage(path).c_str(), static_cast<int>(id.number)));
        m_strPath = previousPath;
        return 0;
    }
    const std::size_t before = m_spectra.size();
    LoadByVersion(id, version);
    if (m_spectra.size() != before)
        m_strTitle = BuildTitle();
    return 1;
}

int CPlotDoc::ReportNotFound(std::uint32_t number)
{
    m_prompter.show(PromptIcon::Error,
                    formatText(msg::kReadingNotFound, static_cast<int>(number), pathForMessage(m_strPath).c_str()));
    return PLOT_LOAD_NOT_FOUND;
}

int CPlotDoc::LoadReading(PLOT_READING_ID &id)
{
    FileReader in;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!in.open(m_strPath, error) || !readExactly(in, header.data(), header.size()))
        return ReportNotFound(id.number);
    float second = 0;
    readF32At(header, 8, second);
    if (second == 1.0f) {
        m_prompter.show(PromptIcon::Error, msg::kPreviousVersionSpectra);
        return PLOT_LOAD_NOT_FOUND;
    }
    const std::uint16_t compressed = static_cast<std::uint16_t>(header[6] | header[7] << 8);
    in.close();

    // Records are passed by their length whatever they hold, so a large reading (one of
    // many spectra) stands in the way of none after it; only the format's own bound on a
    // body ends the scan.
    std::optional<int> loaded;
    const WalkResult walk = walkRecordsInFile(m_strPath, [&](const WalkedRecord &record) {
        ReadingStamp stamp{};
        if (!isRequestedReading(record.body, id, stamp))
            return true;
        loaded = LoadSpectra(record.body, compressed, id);
        return false;
    });
    if (loaded)
        return *loaded;
    if (walk.stop == WalkStop::LengthTooLarge) {
        m_prompter.show(PromptIcon::Error, msg::kTooLargeForBuffer);
        return PLOT_LOAD_TOO_LARGE;
    }
    // The scan ended on the name table, on something that is not a record, on a body too
    // short for its header, or at the end of the file: the reading is not there.
    return ReportNotFound(id.number);
}

int CPlotDoc::LoadSpectra(std::span<const std::uint8_t> body, std::uint16_t compressed, PLOT_READING_ID &id)
{
    std::uint32_t dir = 0;
    readU32At(body, kBodySpectraOffsetField, dir);
    if (dir >= body.size()) {
        // The reading was found but its spectra cannot be: said like any bad spectrum.
        m_prompter.show(PromptIcon::Error, msg::kCheckReceivedData);
        return PLOT_LOAD_BAD_DATA;
    }
    const std::uint8_t count = body[dir];
    for (std::uint8_t s = 0; s < count; ++s) {
        id.spectrumIndex = s;
        const int result = LoadSpectrum(body, s, compressed, id);
        if (result != PLOT_LOAD_OK)
            return result;
    }
    return PLOT_LOAD_OK;
}

std::shared_ptr<PLOT_SPECTRUM> CPlotDoc::NewSpectrum() const
{
    auto s = std::make_shared<PLOT_SPECTRUM>();
    const PlotPalette &palette = m_palette ? *m_palette : kDefaultPlotPalette;
    s->m_color = palette[m_spectra.size() % kPlotPaletteSize];
    return s;
}

void CPlotDoc::FinishExtents(PLOT_SPECTRUM &s, double channelWidth)
{
    const SpectrumExtents e = measureSpectrum(s.values, m_fStartEnergy, channelWidth);
    s.m_nMaxX = e.maxX;
    m_scales = plotScalesFor(m_osCode, e.largestRate);
    s.m_nMaxY = yExtentOf(e.largestRate, m_scales.unitsPerCps);
    m_nMaxX = std::max(m_nMaxX, s.m_nMaxX);
    m_nMaxY = std::max(m_nMaxY, s.m_nMaxY);
}

int CPlotDoc::LoadSpectrum(std::span<const std::uint8_t> body, std::uint8_t index, std::uint16_t compressed,
                           PLOT_READING_ID &id)
{
    SPECTRUM_HEADER header;
    if (ReadSpectrumHeader(body, index, header) != SpectrumStatus::Ok) {
        m_prompter.show(PromptIcon::Error, msg::kCheckReceivedData);
        return PLOT_LOAD_BAD_DATA;
    }
    m_fStartEnergy = header.startEnergy;
    m_fEndEnergy = header.endEnergy;
    m_nChannels = header.channelCount;

    auto s = NewSpectrum();
    s->m_fStartEnergy = header.startEnergy;
    s->m_fEndEnergy = header.endEnergy;
    s->m_nChannels = header.channelCount;
    readU32At(body, kBodyReadingNumber, s->m_nReading);
    s->m_stamp = id.stamp;
    s->m_fChannelWidth = header.channelWidth;
    s->m_szSource = std::string(CSpectrumCodec::SourceName(header.sourceCode, index));
    s->m_id = id;
    s->m_strPath = m_strPath;
    m_spectra.push_back(s);

    return FillChannels(*s, body, compressed != 0, header.dataOffset, header.channelWidth,
                        [&](SpectrumRates &rates) { return CSpectrumCodec().DecodeSpectrum(body, index, rates); });
}

int CPlotDoc::FillChannels(PLOT_SPECTRUM &s, std::span<const std::uint8_t> body, bool compressed, std::size_t rawDataAt,
                           double channelWidth, const std::function<SpectrumStatus(SpectrumRates &)> &decode)
{
    const std::size_t wanted = static_cast<std::size_t>(std::max(s.m_nChannels, 0));
    bool complete = true;
    if (compressed) {
        SpectrumRates rates{};
        complete = decode(rates) == SpectrumStatus::Ok;
        if (complete)
            s.values.assign(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(std::min(wanted, rates.size())));
    } else {
        complete = readRawChannels(body, rawDataAt, wanted, s.values);
    }
    if (!complete) {
        // What was read stays in the plot; the channel count follows what the array
        // holds, so that nothing reads past it.
        s.m_nChannels = static_cast<std::int32_t>(s.values.size());
        m_prompter.show(PromptIcon::Error, msg::kCheckReceivedData);
        return PLOT_LOAD_BAD_DATA;
    }
    FinishExtents(s, channelWidth);
    return PLOT_LOAD_OK;
}

int CPlotDoc::LoadReadingV1(PLOT_READING_ID id)
{
    FileReader in;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!in.open(m_strPath, error) || !readExactly(in, header.data(), header.size()))
        return ReportNotFound(id.number);
    const std::uint16_t compressed = static_cast<std::uint16_t>(header[6] | header[7] << 8);
    const std::uint32_t vdth = tagValue(kDataFieldTableSignature);

    std::uint32_t length = 0;
    std::vector<std::uint8_t> body;
    while (peekU32(in, length) && length != vdth) {
        if (length >= kPlotMaxBodyLengthV1) {
            m_prompter.show(PromptIcon::Error, msg::kTooLargeForBufferV1);
            return PLOT_LOAD_TOO_LARGE;
        }
        if (length < kV1BodyFieldsSize)
            break;
        body.resize(length);
        if (!readExactly(in, body.data(), body.size()))
            break;
        ReadingStamp stamp{};
        if (!isRequestedReading(body, id, stamp))
            continue;

        V1_SPECTRUM_HEADER header;
        if (ReadV1SpectrumHeader(body, header) != SpectrumStatus::Ok) {
            m_prompter.show(PromptIcon::Error, msg::kCheckReceivedData);
            return PLOT_LOAD_BAD_DATA;
        }
        const std::int32_t channels = header.channelCount;
        float endTenths = header.channelDensity;
        // Compressed spectra come out of the codec on its grid of 0.025 keV per channel.
        if (compressed != 0)
            endTenths = static_cast<float>(static_cast<double>(channels) * 25 * 10 / 1000);
        const float start = header.startEnergy;
        const float end = endTenths / 10;
        m_fStartEnergy = start;
        m_fEndEnergy = end;
        m_nChannels = channels;

        const double unitsPerKeV = (m_osCode == 1 || m_osCode == 2) ? 100.0 : 1000.0;
        double width = channels > 0 ? (static_cast<double>(end) - start) * unitsPerKeV / channels : 0.0;
        if (!std::isfinite(width))
            width = 0.0;

        auto s = NewSpectrum();
        s->m_fStartEnergy = start;
        s->m_fEndEnergy = end;
        s->m_nChannels = channels;
        s->m_nReading = id.number;
        s->m_stamp = stamp;
        s->m_fChannelWidth = static_cast<float>(width);
        id.spectrumIndex = 0;
        s->m_id = id;
        s->m_strPath = m_strPath;
        m_spectra.push_back(s);

        return FillChannels(*s, body, compressed != 0, header.dataOffset, width,
                            [&](SpectrumRates &rates) { return CSpectrumCodec().DecodeV1Spectrum(body, rates); });
    }
    return ReportNotFound(id.number);
}
