/*
 * Downloads readings from the analyzer over the serial port into a reading file, and supplies the
 * text and sort order of the list rows that offer them. OnQueryReadings reads the firmware tag,
 * picks the list form and fills m_Items through TakeReadingList, which also keeps the analyzer's
 * info, version text and state block. OnDownload checks the request, creates the file in
 * BeginFile, requests each chosen reading by identifier and passes each reply to ProcessReply.
 * ProcessReply checks the body, builds a record, gathers its names into m_TypeNames and appends it
 * through WriteReading. The header and table are rebuilt from that shared state for every write.
 * FinishFile then closes the file, or keeps it beside the existing file, and the DownloadResult
 * carries the stop cause, the count and the paths.
 */
#include "vdt/transfer/reading_download.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "link/remote_command.h"
#include "link/send_and_wait.h"
#include "link/serial_port.h"
#include "readings/mode_names.h"
#include "readings/reading_body.h"
#include "readings/reading_conversion.h"
#include "readings/spectrum_codec.h"
#include "vdt/transfer/messages.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>

namespace {

// Handed to SendAndWaitLoop as the failure limit for every command of a download.
constexpr int kDownloadFailureLimit = 5;
// OnConnect picks the reply timeout from these: 9000 ms at 115200 baud, 17000 ms at any other
// rate.
constexpr std::uint16_t kTimeoutAt115200Ms = 9000;
constexpr std::uint16_t kTimeoutOtherRatesMs = 17000;
constexpr int kFastBaudRate = 115200;
// A reading with more spectra than this is refused.
constexpr int kMaxSpectraPerReading = 20;
// Offset of the user-field section's offset in a current body header.
constexpr std::size_t kUserFieldOffsetField = 28;
constexpr std::size_t kBodyNumberField = 4;

// The prompt has only an OK button, so its answer is ignored; showWarning below works the same
// way.
void showError(Prompter &prompter, const std::string &text, const char *caption = "")
{
    prompter.ask({PromptIcon::Error, PromptButtons::Ok, text, caption});
}

void showWarning(Prompter &prompter, const std::string &text, const char *caption = "")
{
    prompter.ask({PromptIcon::Warning, PromptButtons::Ok, text, caption});
}

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. BuildHeader uses this for
// the download date unless m_clock is set.
CivilDateTime localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The body's reading number (bytes 4-7) for the check messages; 0 when the body is too
// short to hold one.
int bodyReadingNumber(std::span<const std::uint8_t> body)
{
    std::uint32_t number = 0;
    readU32At(body, kBodyNumberField, number);
    return static_cast<int>(number);
}

// Maps a body check status to the code ReportBoundary shows: Ok gives kReadingTaken, spectra
// outside gives BOUNDARY_ERROR2, user fields outside gives BOUNDARY_ERROR3, and every other status
// gives BOUNDARY_ERROR1.
int boundaryCodeOf(BodyStatus status)
{
    switch (status) {
    case BodyStatus::Ok:
        return kReadingTaken;
    case BodyStatus::SpectraOutside:
        return kBoundaryError2;
    case BodyStatus::UserFieldsOutside:
        return kBoundaryError3;
    default:
        return kBoundaryError1;
    }
}

// The first byte of the spectra directory; 0 when the directory offset lies outside the body.
int spectraCountByte(std::span<const std::uint8_t> body)
{
    std::uint32_t directory = 0;
    // The offset must lie inside the body before body[directory] is read. For example, a 300-byte
    // body whose directory offset is 300 gives 0.
    if (!readU32At(body, kBodySpectraOffsetField, directory) || directory >= body.size())
        return 0;
    return body[directory];
}

// The analyzer may fill a user field's name or value to all 32 bytes; the file keeps at
// most 31 characters and the terminating NUL.
void cutUserFieldTexts(std::span<std::uint8_t> body, std::uint32_t sectionOffset, int count)
{
    for (int i = 0; i < count; ++i) {
        // Entry i starts after the section header at sectionOffset + header size + i entry sizes.
        // Its name fills the first kUserFieldTextSize bytes and its value the next ones.
        const std::size_t entry = sectionOffset + kUserFieldSectionHeaderSize + std::size_t(i) * USER_FIELD_ENTRY_SIZE;
        for (const std::size_t text : {entry, entry + kUserFieldTextSize}) {
            const auto field = body.subspan(text, kUserFieldTextSize);
            // Only a text with no NUL in it is touched: its last byte becomes NUL, which drops one
            // character. A text that already ends earlier stays as it came.
            if (std::find(field.begin(), field.end(), 0) == field.end())
                field[kUserFieldTextSize - 1] = 0;
        }
    }
}

} // namespace

// --- list rows ---

std::string ReadingListItemText(const READING_LIST_ITEM &item, int column)
{
    // Builds the text of one cell. The time column reads YYYY-MM-DD HH:MM without seconds, and is
    // empty for a reading with no valid stamp. An unknown column also gives empty text.
    switch (column) {
    case kColumnReadingNo:
        return std::to_string(item.shownNumber);
    case kColumnReadingType:
        return item.typeName;
    case kColumnGroup:
        return item.kind;
    case kColumnReadingTime:
        if (!item.dateTime)
            return {};
        return formatText("%04d-%02d-%02d %02d:%02d", item.dateTime->year, item.dateTime->month,
                          item.dateTime->day, item.dateTime->hour, item.dateTime->minute);
    default:
        return {};
    }
}

int CompareReadingListItems(const READING_LIST_ITEM &a, const READING_LIST_ITEM &b, int column)
{
    switch (column) {
    case kColumnReadingNo:
        // A plain subtraction gives the sign, e.g. reading 3 against reading 10 gives -7.
        return int(a.shownNumber) - int(b.shownNumber);
    case kColumnReadingType:
        return a.typeName.compare(b.typeName);
    case kColumnGroup:
        return a.kind.compare(b.kind);
    case kColumnReadingTime: {
        // A row without a time sorts before one with a time: (none, some) gives 0 - 1 = -1. Two
        // rows without a time compare equal.
        if (!a.dateTime || !b.dateTime)
            return int(bool(a.dateTime)) - int(bool(b.dateTime));
        // Tuples compare field by field, so year decides first and seconds last.
        const auto key = [](const CivilDateTime &t) {
            return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
        };
        const auto ka = key(*a.dateTime);
        const auto kb = key(*b.dateTime);
        return ka < kb ? -1 : (kb < ka ? 1 : 0);
    }
    default:
        return 0;
    }
}

// A click on a new column starts it descending, and a further click on the same column flips the
// order. The return value tells whether the order is now ascending.
bool ReadingListSort::Click(int column)
{
    if (column != m_nLastColumn)
        m_bAscending = false;
    else
        m_bAscending = !m_bAscending;
    m_nLastColumn = column;
    return m_bAscending;
}

// --- the download object ---

CReadingDownload::CReadingDownload(CSerialPort &port, Profile &profile, Prompter &prompter)
    : m_Port(port), m_Profile(profile), m_Prompter(prompter)
{
}

CReadingDownload::~CReadingDownload() = default;

bool CReadingDownload::IsPortOpen() const
{
    return m_Port.isOpen();
}

bool CReadingDownload::OnConnect()
{
    // The timeout is set even when opening failed; the return value tells whether the port is
    // open.
    if (!m_Port.isOpen())
        m_Port.Open(m_Prompter);
    m_nTimeout = m_Port.baudRate() == kFastBaudRate ? kTimeoutAt115200Ms : kTimeoutOtherRatesMs;
    return m_Port.isOpen();
}

void CReadingDownload::OnDisconnect()
{
    if (m_Port.isOpen())
        m_Port.Close(m_Prompter);
}

// Every command of a query or download goes through here, with the timeout chosen at connect time
// and m_bCancel as the cancel flag. The loop's own port check is off.
int CReadingDownload::SendAndWait(const CRemoteCommand &command, CRemoteCommand &reply, SendStop *stopped)
{
    SendAndWaitOptions options;
    options.timeoutMs = m_nTimeout;
    options.failureLimit = kDownloadFailureLimit;
    options.checkPortOpen = false;
    return SendAndWaitLoop(m_Port, command, m_bCancel, options, m_Prompter, &reply, stopped);
}

void CReadingDownload::NoteStop(SendStop stopped)
{
    // Only the first cause counts, so a later cancel or failure in the same download keeps the
    // cause already noted.
    if (m_Stop != DownloadStop::None)
        return;
    // A device that went away leaves the analyzer silent: the question the user cancelled
    // was only its consequence.
    if (m_Port.deviceGone()) {
        m_Stop = DownloadStop::AnalyzerLost;
        return;
    }
    // Maps each reason SendAndWaitLoop gives for its stop to the download's own stop cause.
    switch (stopped) {
    case SendStop::NotReady:
        m_Stop = DownloadStop::NotReady;
        break;
    case SendStop::CommandFailed:
        m_Stop = DownloadStop::CommandFailed;
        break;
    case SendStop::Bouncing:
        m_Stop = DownloadStop::Bouncing;
        break;
    default:
        // The cancel flag: a Cancel in a question set it too, but that was noted first.
        m_Stop = DownloadStop::Abort;
        break;
    }
}

bool CReadingDownload::TestConnection()
{
    return TestRemoteConnection(m_Port, m_Prompter) != 0;
}

void CReadingDownload::OnTest()
{
    // The download's own Test waits longer than the check before a transfer and
    // announces success.
    RunConnectionTest(m_Port, m_Prompter, {500, true, msg::kErrorCaption});
}

void CReadingDownload::ClearItems()
{
    m_Items.clear();
}

// Clears the rows and then runs a connection test, reads the firmware tag and version from memory,
// and sends the list command that firmware calls for. Any failure returns false with the rows left
// empty.
bool CReadingDownload::OnQueryReadings(const DownloadHooks &hooks)
{
    if (!TestConnection())
        return false;
    // A cancel left from an earlier transfer is cleared, since SendAndWait reads this flag.
    m_bCancel = false;
    ClearItems();
    if (!m_Port.isOpen()) {
        m_Prompter.ask({PromptIcon::Information, PromptButtons::Ok, msg::kPleaseOpenThePort,
                        msg::kPortClosedCaption});
        return false;
    }

    CRemoteCommand command;
    command.m_cCommand = R_READ_MEMORY;
    command.m_nAddress = kFirmwareTagAddress;
    command.m_nDataSize = kFirmwareTagAndVersionSize;
    CRemoteCommand reply;
    // A frame that cannot be built, or any result but SEND_SUCCESS, ends the query. The same reply
    // object then takes the list reply.
    if (!command.BuildFrame(m_Prompter) || SendAndWait(command, reply) != SEND_SUCCESS)
        return false;
    const auto firmware = ParseFirmwareInfo(reply.data());
    if (!firmware)
        return false;

    // The firmware decides whether the list comes as a reading-list reply or as a structure memory
    // read; ParseReadingList reads each form its own way.
    const ReadingListForm form = ChooseReadingListForm(*firmware);
    CRemoteCommand list;
    list.m_cCommand = form == ReadingListForm::ReadingList ? R_READING_LIST : R_STRUCT_MEMORY;
    if (!list.BuildFrame(m_Prompter) || SendAndWait(list, reply) != SEND_SUCCESS)
        return false;
    return TakeReadingList(form, reply.payload(), hooks.pump);
}

bool CReadingDownload::TakeReadingList(ReadingListForm form, std::span<const std::uint8_t> payload,
                                       const std::function<void()> &pump)
{
    ClearItems();
    ReadingListReply reply;
    // When the parse fails, the first two bytes are read low byte first and shown as the announced
    // count, e.g. 0x05 0x01 gives 261. A payload shorter than two bytes shows 0.
    if (ParseReadingList(form, payload, reply) != ReadingListStatus::Ok) {
        std::uint16_t announced = 0;
        if (payload.size() >= 2)
            announced = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
        showWarning(m_Prompter, formatText(msg::kReadingListIncomplete, unsigned(announced), unsigned(payload.size())));
        return false;
    }

    // The list word later becomes the header's compressedSpectra field in BuildHeader.
    m_wListWord = reply.listWord;
    m_bListHasNumbers = reply.hasReadingNumbers;
    CModeNames names;
    m_Items.reserve(reply.entries.size());
    for (const auto &entry : reply.entries) {
        READING_LIST_ITEM item;
        item.identifier = entry.identifier;
        item.modeId = entry.modeId;
        item.typeName = names.GetReadingTypeName(CModeNames::GetReadingType(entry.modeId, m_Prompter));
        // A list with reading numbers shows those numbers and the icon of the reading's kind. A
        // list without them shows the identifier and the plain reading icon.
        if (reply.hasReadingNumbers) {
            const ReadingKind kind = GetReadingKind(entry.modeId);
            item.shownNumber = entry.readingNumber;
            item.kind = kind.kind;
            item.icon = kind.icon;
        } else {
            item.shownNumber = entry.identifier;
            item.kind = GetReadingKind(entry.modeId).kind;
            item.icon = kIconReading;
        }
        if (entry.stamp) {
            const CivilDateTime dt = decodeReadingStamp(*entry.stamp);
            // A stamp that decodes to an invalid date leaves dateTime empty: the row shows no time
            // and sorts first by time.
            if (isValidCivilDateTime(dt))
                item.dateTime = dt;
        }
        m_Items.push_back(std::move(item));
        if (pump)
            pump();
    }
    // An empty list still returns true; the user is only told that there are no readings.
    if (reply.count == 0)
        m_Prompter.show(PromptIcon::Information, msg::kNoReadingsOnInstrument);
    // The info, version text and state block are replaced only when the reply carries them.
    // Otherwise those from an earlier query stay, and BuildHeader uses whatever is there.
    if (reply.blocks) {
        m_AnalyzerInfo = reply.blocks->info;
        m_VersionText = reply.blocks->versionText;
        m_StateBlock = reply.blocks->stateBlock;
        m_fAnalyzerVersion = AnalyzerVersionFromText(m_VersionText);
    }
    return true;
}

// --- the download ---

std::string CReadingDownload::DownloadFileName(const std::string &fileName)
{
    static constexpr std::string_view extension = ".vdt";
    // The extension is compared case-sensitively: "run.vdt" stays as it is, while "run.VDT"
    // becomes "run.VDT.vdt".
    if (fileName.size() >= extension.size() && fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0)
        return fileName;
    return fileName + std::string(extension);
}

// Checks the port, folder, file name and selection in that order, stopping at the first problem
// and naming the control to focus. None means either that all is well or that the port is closed,
// so OnDownload checks the port again.
DownloadFocus CReadingDownload::CheckDownloadRequest(const DownloadRequest &request)
{
    if (!m_Port.isOpen()) {
        m_Prompter.ask({PromptIcon::Information, PromptButtons::Ok, msg::kPleaseOpenThePort,
                        msg::kPortClosedCaption});
        return DownloadFocus::None;
    }
    if (request.folder.empty()) {
        m_Prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kSelectDestinationFolder,
                        msg::kSelectDestinationFolderCaption});
        return DownloadFocus::FolderEdit;
    }
    // The folder is saved before the file name is checked, so it is remembered even when a later
    // check fails.
    m_Profile.setString("Settings", "DownloadFolder", request.folder);
    if (request.fileName.empty()) {
        m_Prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kSelectFileName, msg::kSelectFileNameCaption});
        return DownloadFocus::FileNameEdit;
    }
    if (request.identifiers.empty()) {
        m_Prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kNoReadingSelected,
                        msg::kNoReadingSelectedCaption});
        return DownloadFocus::DownloadButton;
    }
    return DownloadFocus::None;
}

void CReadingDownload::ResetNames()
{
    m_TypeNames = CDataFieldTable();
    m_UserFieldLosses = UserFieldLosses();
    m_nWritten = 0;
    m_bWriteFailed = false;
    m_Stop = DownloadStop::None;
}

DownloadResult CReadingDownload::OnDownload(const DownloadRequest &request, const DownloadHooks &hooks)
{
    DownloadResult result;
    // Clears a cancel from an earlier transfer, and every per-download counter and cause, before
    // anything can fail.
    m_bCancel = false;
    ResetNames();
    m_strPath.clear();
    m_strLeftAsItWas.clear();

    result.focus = CheckDownloadRequest(request);
    if (!m_Port.isOpen() || result.focus != DownloadFocus::None)
        return result;
    if (!TestConnection()) {
        result.focus = DownloadFocus::DownloadButton;
        return result;
    }

    std::string folder = request.folder;
    // Trailing slashes are cut, but a lone "/" is kept so the root joins as "/run.vdt". For
    // example, "/data//" with "run" gives "/data/run.vdt".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string path = (folder == "/" ? folder : folder + "/") + DownloadFileName(request.fileName);
    // BeginFile may already have closed the windows on an existing file before it failed, so they
    // reopen here. If the user answered No, they were never closed.
    if (!BeginFile(path, &result.focus)) {
        ReopenReplacedWindows();
        return result;
    }
    result.started = true;
    result.path = path;

    CRemoteCommand command;
    CRemoteCommand reply;
    command.m_cCommand = R_READ_STRUCTURE;
    // Readings are requested in the order given. A frame that cannot be built skips its reading
    // without noting a stop.
    for (const std::uint16_t identifier : request.identifiers) {
        if (hooks.pump)
            hooks.pump();
        command.m_nArgument = identifier;
        if (!command.BuildFrame(m_Prompter))
            continue;
        SendStop stopped = SendStop::None;
        const int sent = SendAndWait(command, reply, &stopped);
        if (sent == SEND_SUCCESS) {
            // The result is not inspected: a reading refused by its checks is just skipped, while
            // a disk failure sets m_bWriteFailed and ends the loop.
            ProcessReply(reply.payload());
            // The bar does not count the reading the disk did not take.
            if (m_bWriteFailed)
                break;
            if (hooks.step)
                hooks.step();
        } else if (sent == SEND_ABORTED) {
            // The first stop cause is noted before the message, and no later reading is requested.
            NoteStop(stopped);
            m_Prompter.show(PromptIcon::Warning, msg::kDownloadAborted);
            break;
        } else if (sent == SEND_CANCELLED) {
            // The reading is skipped and the next one ends the download at once; after
            // the last one nothing follows that would, yet it is missing all the same.
            NoteStop(stopped);
        }
    }

    // aborted is taken before FinishFile, so an OtherProgram stop noted there does not count as an
    // abort.
    result.aborted = m_Stop != DownloadStop::None;
    result.written = m_nWritten;
    // FinishFile must run before writeFailed and stop are read, since it can set either. A
    // replacement that could not take the file's place marks a write failure, and a changed target
    // that could not be kept notes OtherProgram.
    result.complete = FinishFile();
    result.writeFailed = m_bWriteFailed;
    // A write failure outranks any send stop noted before it.
    result.stop = m_bWriteFailed ? DownloadStop::Disk : m_Stop;
    ReopenReplacedWindows();
    // The path is given only for a file that holds the readings, and m_strPath may by now name a
    // copy kept beside the target.
    result.path = result.complete ? m_strPath : std::string();
    result.leftAsItWas = m_strLeftAsItWas;
    result.notKeptWhy = m_strNotKeptWhy;
    // Lost user fields are reported once, after the download, and only for readings that were
    // written.
    if (!m_UserFieldLosses.empty())
        m_Prompter.show(PromptIcon::Warning, m_UserFieldLosses.message());
    return result;
}

bool CReadingDownload::BeginFile(const std::string &path, DownloadFocus *focus)
{
    m_nWritten = 0;
    m_bWriteFailed = false;
    m_Stop = DownloadStop::None;
    m_strLeftAsItWas.clear();
    m_strNotKeptWhy.clear();
    const std::string shown = pathForMessage(path);
    // The first try never overwrites. Only Exists leads to the question and a second try with
    // replacement.
    DownloadFile::CreateResult created = m_File.create(path, false);
    if (created == DownloadFile::CreateResult::Exists) {
        // A window that shows the file would go on showing (and saving back) the old
        // readings: the question says so, and its windows close before the file is written.
        FileReplacement replacing(m_pOpenWindows, path);
        // The wording depends on whether a window shows the file and whether it holds unsaved
        // changes.
        const char *text = !replacing.shown()     ? msg::kFileExistsOverwrite
                           : replacing.modified() ? msg::kFileExistsOpenModifiedOverwrite
                                                  : msg::kFileExistsOpenOverwrite;
        const Prompt question{PromptIcon::Question, PromptButtons::YesNo, formatText(text, shown.c_str()), shown};
        // Any answer but Yes returns false with no message and no focus change.
        if (m_Prompter.ask(question) != PromptAnswer::Yes)
            return false;
        // The windows close before the replacement is created. m_Replacing keeps them so
        // ReopenReplacedWindows can reopen them when the download ends or fails.
        replacing.closeWindows();
        m_Replacing = std::move(replacing);
        created = m_File.create(path, true);
        // Failing the second try gives only a generic box, without the path or errno.
        if (created != DownloadFile::CreateResult::Created) {
            showError(m_Prompter, msg::kErrorCreatingFile);
            return false;
        }
    }
    switch (created) {
    case DownloadFile::CreateResult::Created:
        break;
    // Only a missing folder moves the focus to the folder field.
    case DownloadFile::CreateResult::PathNotFound:
        showError(m_Prompter, formatText(msg::kIncorrectFilePath, shown.c_str(), m_File.errorCode()));
        if (focus)
            *focus = DownloadFocus::FolderEdit;
        return false;
    case DownloadFile::CreateResult::AccessDenied:
        showError(m_Prompter, formatText(msg::kFileAccessDenied, shown.c_str(), m_File.errorCode()));
        return false;
    default:
        showError(m_Prompter, formatText(msg::kErrorOpeningFile, shown.c_str(), m_File.errorCode()));
        return false;
    }

    // A file without readings says 0 readings and puts its table right after the header.
    const auto header = HeaderBytes(0, static_cast<std::uint32_t>(kReadingFileHeaderSize));
    if (!m_File.begin(header, BuildTable())) {
        showError(m_Prompter, msg::kSignatureNotWritten, msg::kErrorCaption);
        // A failed begin leaves the file broken, so a new file is removed. A replacement is
        // dropped and the old file stays as it was.
        m_File.abandon();
        return false;
    }
    // m_strPath is set only once the file holds a valid empty header and table.
    m_strPath = path;
    return true;
}

void CReadingDownload::ReopenReplacedWindows()
{
    if (!m_Replacing)
        return;
    // The replacement is moved out first, so m_Replacing is already empty when the windows reopen
    // and a second call does nothing.
    auto replacing = std::move(*m_Replacing);
    m_Replacing.reset();
    replacing.reopenWindows();
}

ReadingFileHeaderBlock CReadingDownload::BuildHeader(std::uint32_t count, std::uint32_t tableOffset) const
{
    // The file version is 5.0 for analyzer version 5 or above and 4.0 below it, e.g. 4.7 gives 4.0
    // and 5.2 gives 5.0.
    const float fileVersion = m_fAnalyzerVersion >= 5.0f ? 5.0f : 4.0f;
    ReadingFileHeaderBlock block = ReadingFileHeaderBlock::forVersion(fileVersion);
    block.header.compressedSpectra = m_wListWord;
    ByteReader versionReader(m_VersionText);
    setFixedFieldText(block.header.cpuVersion, versionReader.fixedText(m_VersionText.size()));
    block.header.readingCount = count;
    // The date is read on every rebuild, so the header written at the finish carries the finish
    // time.
    block.header.downloadDate = makeOleDateTime(m_clock ? m_clock() : localNow());
    block.header.tableOffset = tableOffset;
    block.header.writerVersion = 5.0f;
    block.header.writerFlag = 1;

    // Only as many info bytes as ANALYZER_INFO::GetSize gives for this analyzer version are
    // copied.
    const std::size_t infoSize = static_cast<std::size_t>(ANALYZER_INFO::GetSize(m_fAnalyzerVersion));
    block.analyzerInfo.assign(m_AnalyzerInfo.bytes.begin(), m_AnalyzerInfo.bytes.begin() + infoSize);
    std::copy(m_VersionText.begin(), m_VersionText.end(), block.versionText.begin());
    // The state block is read as four floats in this fixed order.
    ByteReader state(m_StateBlock);
    block.instrumentTemperature = state.f32();
    block.detectorTemperature = state.f32();
    block.xrayVoltage = state.f32();
    block.xrayCurrent = state.f32();
    return block;
}

std::vector<std::uint8_t> CReadingDownload::HeaderBytes(std::uint32_t count, std::uint32_t tableOffset) const
{
    ByteWriter w(kReadingFileHeaderSize);
    writeReadingFileHeaderBlock(w, BuildHeader(count, tableOffset));
    return w.take();
}

std::vector<std::uint8_t> CReadingDownload::BuildTable() const
{
    // A new file hides the user-field columns until the user shows them.
    ByteWriter w;
    m_TypeNames.WriteCurrent(w);
    return w.take();
}

// Shows the message for the code with the body's reading number and returns the code, so callers
// can return it at once. Any code other than kBoundaryError2 or kBoundaryError3 shows
// BOUNDARY_ERROR1.
int CReadingDownload::ReportBoundary(int code, std::span<const std::uint8_t> body)
{
    const int number = bodyReadingNumber(body);
    switch (code) {
    case kBoundaryError2:
        showWarning(m_Prompter, formatText(msg::kBoundaryError2, number));
        break;
    case kBoundaryError3:
        showWarning(m_Prompter, formatText(msg::kBoundaryError3, number));
        break;
    default:
        showWarning(m_Prompter, formatText(msg::kBoundaryError1, number));
        break;
    }
    return code;
}

int CReadingDownload::CheckReading(std::span<std::uint8_t> body)
{
    // The length field must count exactly the bytes that came: a body that claims more
    // or less than the reply holds is not written.
    std::uint32_t length = 0;
    // A 400-byte reply whose first four bytes say 400 passes, while one that says 404 does not. A
    // reply shorter than four bytes fails the read itself.
    if (!readU32At(body, 0, length) || length != body.size() || length > kMaxReadingBodyLength
        || body.size() < READING_BODY_HEADER_SIZE)
        return ReportBoundary(kBoundaryError1, body);

    std::uint32_t userFieldOffset = 0;
    readU32At(body, kUserFieldOffsetField, userFieldOffset);
    // An offset beyond the largest body length gets its own message and code rather than a
    // boundary error.
    if (userFieldOffset > kMaxReadingBodyLength) {
        showWarning(m_Prompter, formatText(msg::kUserFieldOffsetTooLarge, bodyReadingNumber(body)));
        return kUserFieldOffsetError;
    }

    BodyStatus status = BodyStatus::Ok;
    const auto view = ReadingBodyView::open(body, &status);
    // The results are checked first, then the spectra count, and only then the spectra
    // directory and the user fields: a reading with too many spectra says so even when
    // its directory does not fit its body either.
    const bool resultsFit = status != BodyStatus::ResultsOutside && status != BodyStatus::InfoOutside
        && status != BodyStatus::DataOutside;
    // For example, a count byte of 21 is refused and 20 passes.
    if (resultsFit && spectraCountByte(body) > kMaxSpectraPerReading) {
        showWarning(m_Prompter, formatText(msg::kTooManySpectra, bodyReadingNumber(body)));
        return kBoundaryError2;
    }
    if (!view)
        return ReportBoundary(boundaryCodeOf(status), body);
    // The texts are cut in the body itself, before ProcessReply copies it into the record.
    cutUserFieldTexts(body, view->header().userFieldOffset, view->userFieldCount());
    return kReadingTaken;
}

int CReadingDownload::CheckOldReading(std::span<std::uint8_t> body)
{
    std::uint32_t length = 0;
    // An old body has no check on header size or user-field offset here; its view does the
    // remaining checks.
    if (!readU32At(body, 0, length) || length != body.size() || length > kMaxReadingBodyLength)
        return ReportBoundary(kBoundaryError1, body);
    BodyStatus status = BodyStatus::Ok;
    const auto view = ReadingBodyV1View::open(body, &status);
    if (!view)
        return ReportBoundary(boundaryCodeOf(status), body);
    // An old body must hold spectrum data whose channels fit, or it counts as BOUNDARY_ERROR2.
    if (!view->spectrumData() || !view->spectrumChannelsFit())
        return ReportBoundary(kBoundaryError2, body);
    cutUserFieldTexts(body, view->header().userFieldOffset, view->userFieldCount());
    return kReadingTaken;
}

void CReadingDownload::GatherNames(std::span<const std::uint8_t> body, std::int32_t type)
{
    const auto view = ReadingBodyView::open(body);
    if (!view)
        return;
    // Each reading type gets its own entry besides the all-types lists, each without duplicates.
    if (!m_TypeNames.HasType(type))
        m_TypeNames.AddType(type);
    DataFieldTableEntry &all = m_TypeNames.allTypes();
    const auto addTo = [](NameList &list, const std::string &name) {
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    };
    for (int i = 0; i < view->resultCount(); ++i) {
        // Names are trimmed on the right, and a name that is empty after trimming is skipped.
        const std::string name = trimRight(view->result(i).name);
        if (name.empty())
            continue;
        addTo(all.results, name);
        if (!m_TypeNames.TypeHoldsResult(type, name))
            m_TypeNames.AddTypeResult(type, name);
    }
    const auto addDataField = [&](const std::string &rawName) {
        const std::string name = trimRight(rawName);
        if (name.empty())
            return;
        addTo(all.dataFields, name);
        if (!m_TypeNames.TypeHoldsDataField(type, name))
            m_TypeNames.AddTypeDataField(type, name);
    };
    // The analyzer's user fields come before its three data fields here, unlike in a
    // table gathered from records: columns keep the order earlier files had.
    for (int i = 0; i < view->userFieldCount(); ++i)
        addDataField(view->userField(i).name);
    for (std::size_t i = 0; i < kDataFieldCount; ++i)
        addDataField(view->dataField(i).name);
}

void CReadingDownload::GatherNamesV1(std::span<const std::uint8_t> body)
{
    const auto view = ReadingBodyV1View::open(body);
    if (!view)
        return;
    // Here the names go only to the all-types lists; the per-type names come from AddReading on
    // the converted record.
    DataFieldTableEntry &all = m_TypeNames.allTypes();
    const auto addTo = [](NameList &list, const std::string &rawName) {
        const std::string name = trimRight(rawName);
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    };
    for (int i = 0; i < view->resultCount(); ++i)
        addTo(all.results, view->result(i).name);
    // Only the user fields the converted record keeps.
    for (int i = 0; i < std::min(view->userFieldCount(), kMaxCurrentUserFields); ++i)
        addTo(all.dataFields, view->userField(i).name);
}

int CReadingDownload::ProcessReply(std::span<const std::uint8_t> payload)
{
    // A copy is taken because the checks cut user-field texts in the body.
    std::vector<std::uint8_t> body(payload.begin(), payload.end());
    // An analyzer version above 0 and below 4 sends the old body; version 0 is read as the current
    // form.
    const bool oldBody = m_fAnalyzerVersion > 0.0f && m_fAnalyzerVersion < 4.0f;
    const int check = oldBody ? CheckOldReading(body) : CheckReading(body);
    if (check != kReadingTaken)
        return check;

    // The names go into the table only with their record: a reading that is not written
    // leaves the lists as they were.
    const CDataFieldTable typeNames = m_TypeNames;

    std::vector<std::uint8_t> record;
    int userFieldsLeftOut = 0;
    if (oldBody) {
        const BodyStatus converted = convertBodyV1(body, 0, m_Prompter, record, &userFieldsLeftOut);
        if (converted != BodyStatus::Ok)
            return ReportBoundary(boundaryCodeOf(converted), body);
        // The file's lists take the old body's names as it counts them (its user-field
        // count is unsigned, up to the fields the record keeps); the per-type names come
        // from the converted record.
        GatherNamesV1(body);
        m_TypeNames.AddReading(record);
    } else {
        const auto view = ReadingBodyView::open(body);
        // CheckReading already opened this same body, so the view is set here.
        const std::int32_t type = CModeNames::GetReadingType(view->modeId(), m_Prompter);
        READING_HEAD head;
        // The narrowing casts keep only the low bits, e.g. reading number 70000 is stored as 4464.
        head.readingNumber = static_cast<std::uint16_t>(view->number());
        head.hidden = 0;
        head.readingType = static_cast<std::uint8_t>(type);
        head.spectraCount = static_cast<std::uint8_t>(view->spectraCount());
        // The record is the reading head followed by the checked body.
        ByteWriter w(READING_HEAD_SIZE + body.size());
        writeReadingHead(w, head);
        w.bytes(body);
        record = w.take();
        GatherNames(body, type);
    }

    const int written = WriteReading(record);
    // Restoring the table keeps the names of a reading that did not reach the file out of it.
    if (written != kReadingTaken)
        m_TypeNames = typeNames;
    else
        m_UserFieldLosses.note(static_cast<std::uint32_t>(bodyReadingNumber(body)), userFieldsLeftOut);
    return written;
}

int CReadingDownload::WriteReading(std::vector<std::uint8_t> &record)
{
    if (!m_File.isOpen()) {
        showError(m_Prompter, msg::kCouldNotCreateFile);
        m_bWriteFailed = true;
        return kReadingNotWritten;
    }
    // The table follows the new record, e.g. records ending at 1000 plus a 500-byte record put it
    // at 1500. The header holds that offset in 32 bits, so a larger one stops the download with
    // EFBIG.
    const std::uint64_t tableOffset = m_File.recordsEnd() + record.size();
    if (tableOffset > UINT32_MAX) {
        showError(m_Prompter, formatText(msg::kWriteToDiskFailed, EFBIG));
        m_bWriteFailed = true;
        return kReadingNotWritten;
    }
    // The header counts the new record before it is appended, so the header and table always match
    // the file that results.
    const auto header = HeaderBytes(m_nWritten + 1, static_cast<std::uint32_t>(tableOffset));
    if (!m_File.append(record, header, BuildTable())) {
        // The file keeps the readings written before; the download stops here, since
        // the next reading would meet the same disk.
        showError(m_Prompter, formatText(msg::kWriteToDiskFailed, m_File.errorCode()));
        m_bWriteFailed = true;
        return kReadingNotWritten;
    }
    ++m_nWritten;
    return kReadingTaken;
}

bool CReadingDownload::KeepBesideTheChangedFile()
{
    // Another program wrote the file while the readings came in: it stays as that program
    // left it, and the whole download goes beside it.
    const std::string changed = pathForMessage(m_File.path().string());
    // The whole download takes the first free "(downloaded)" name. Success still shows an error
    // box, since the user's file was not replaced.
    if (const auto beside = m_File.keepBeside(true)) {
        m_strPath = beside->string();
        showError(m_Prompter,
                  formatText(msg::kChangedDuringDownload, changed.c_str(), pathForMessage(m_strPath).c_str()));
        return true;
    }
    m_strLeftAsItWas = m_File.path().string();
    // EEXIST means every name from the first to the last is taken, and the reason names both.
    if (m_File.errorCode() == EEXIST)
        m_strNotKeptWhy = formatText(msg::kEveryNameBesideInUse,
                                     pathForMessage(m_File.nameBeside(true, 1).string()).c_str(),
                                     pathForMessage(m_File.nameBeside(true, DownloadFile::kNamesBeside).string()).c_str());
    else
        m_strNotKeptWhy = std::strerror(m_File.errorCode());
    // Nothing failed to be written: the file is another program's now.
    m_Stop = DownloadStop::OtherProgram;
    showError(m_Prompter, formatText(msg::kChangedDuringDownloadNotKept, changed.c_str(), m_strNotKeptWhy.c_str()));
    // False leaves the download not complete; the other program's file keeps its contents.
    return false;
}

bool CReadingDownload::FinishFile()
{
    if (!m_File.isOpen())
        return false;
    // The final header counts the readings written and puts the table where the records end.
    const auto header = HeaderBytes(m_nWritten, static_cast<std::uint32_t>(m_File.recordsEnd()));
    const bool replacing = m_File.replacesExisting();
    if ((m_bWriteFailed || m_Stop != DownloadStop::None) && replacing) {
        // The old file holds readings the user may still need and the new one lacks some
        // it should hold, whatever stopped it: the old one stays, the readings received
        // go beside it where its folder takes a new file.
        m_strLeftAsItWas = m_File.path().string();
        // With nothing written, the replacement is dropped and no reason is set. The end text then
        // says nothing was downloaded, or for a disk stop that nothing could be kept.
        if (m_nWritten == 0) {
            m_File.abandon();
            return false;
        }
        const auto beside = m_File.finishBeside(header, BuildTable());
        if (!beside) {
            // With no errno, notKeptWhy stays empty and the generic not-kept line shows.
            if (m_File.errorCode() != 0)
                m_strNotKeptWhy = std::strerror(m_File.errorCode());
            return false;
        }
        m_strPath = beside->string();
        return true;
    }
    // A new file that was stopped also finishes here: it keeps its name and the readings written
    // before the stop.
    if (!m_File.finish(header, BuildTable())) {
        if (replacing && m_File.targetChangedMeanwhile())
            return KeepBesideTheChangedFile();
        if (replacing) {
            // Nothing of the old file was touched: a rewrite in place takes all its room
            // before it overwrites a byte.
            m_strLeftAsItWas = m_File.path().string();
            m_strNotKeptWhy = std::strerror(m_File.errorCode());
            // Marking a write failure turns the result's stop into Disk.
            m_bWriteFailed = true;
            // The box gives the writer's whole reason (what blocked its safety copy, ...).
            const std::string why = m_File.errorText().empty() ? m_strNotKeptWhy : m_File.errorText();
            const std::string shown = pathForMessage(m_strLeftAsItWas);
            showError(m_Prompter, formatText(msg::kReplacementNotWritten, shown.c_str(), why.c_str()));
        } else {
            showError(m_Prompter, msg::kCouldNotCreateFile);
        }
        // A new file is removed only when broken; a replacement is always dropped, leaving the
        // target as it was.
        m_File.abandon();
        return false;
    }
    return true;
}
