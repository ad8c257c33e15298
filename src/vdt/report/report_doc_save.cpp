// Writing a report's reading file: Save, Save As, Save Selected Readings As and the
// version-1.0 conversion. Every one of them writes a temporary file in the target's
// folder and renames it over the target only when everything was written, so a failure
// leaves the source and any existing target as they were.

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/byte_sink.h"
#include "readings/data_field_table.h"
#include "readings/reading_body.h"
#include "readings/reading_conversion.h"
#include "readings/reading_file_writer.h"
#include "readings/reading_walk.h"
#include "vdt/framework/messages.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
constexpr std::uint32_t kVersionOneBits = 0x3F800000; // the float 1.0

float floatAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    float value = 0;
    readF32At(bytes, offset, value);
    return value;
}

void putU32(std::vector<std::uint8_t> &bytes, std::size_t pos, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putF32(std::vector<std::uint8_t> &bytes, std::size_t pos, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    putU32(bytes, pos, bits);
}

bool isCurrentVersion(float version)
{
    return version == 4.0f || version == 5.0f;
}

// Both name one existing file, whatever the text of the paths.
bool sameFile(const std::string &a, const std::string &b)
{
    return a == b || isSameFile(a, b);
}

// Bytes of the table from offset to the end of the file.
bool readTail(const std::string &path, std::uint64_t offset, std::vector<std::uint8_t> &tail)
{
    FileReader file;
    std::string error;
    return file.open(path, error) && file.readToEnd(offset, tail);
}

// Whether the file holds nothing but zero bytes from offset to its end (true when it
// cannot be read there: the walk that got there already reported that).
bool onlyZerosFrom(const std::string &path, std::uint64_t offset)
{
    std::vector<std::uint8_t> rest;
    if (!readTail(path, offset, rest))
        return true;
    return std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
}

// Index just behind the list starting at pos (its NUL included; the end when it has none).
std::size_t skipList(std::span<const std::uint8_t> bytes, std::size_t pos)
{
    while (pos < bytes.size())
        if (bytes[pos++] == 0)
            break;
    return pos;
}

void appendBytes(std::vector<std::uint8_t> &out, std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to)
{
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Appends the last bytes and puts the file in place; one message when that fails.
bool finishFile(AtomicFile &file, std::span<const std::uint8_t> tail, Prompter &prompter)
{
    if (file.write(tail) && file.commit())
        return true;
    prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
    return false;
}
} // namespace

void CReportDoc::reportHiddenColumnsNotStored(const std::string &path) const
{
    m_prompter.show(PromptIcon::Warning, formatText(msg::kHiddenColumnsNotStored, pathForMessage(path).c_str()));
}

bool CReportDoc::confirmSaveOfChangedFile(const char *question) const
{
    if (FileUnchanged())
        return true;
    // Written now, the file would take the report's user fields and hidden readings into
    // records that may hold other readings than the report showed.
    Prompt prompt;
    prompt.icon = PromptIcon::Warning;
    prompt.buttons = PromptButtons::YesNo;
    prompt.caption = msg::kProgramTitle;
    prompt.text = formatText(question, pathForMessage(GetPathName()).c_str());
    return m_prompter.ask(prompt) == PromptAnswer::Yes;
}

std::vector<std::uint8_t> CReportDoc::hiddenListBytes() const
{
    ByteWriter w;
    writeNameList(w, NameList(m_FileHidden.begin(), m_FileHidden.end()));
    return w.take();
}

bool CReportDoc::SetHiddenFlag(std::span<std::uint8_t> record) const
{
    std::uint16_t number = 0;
    if (record.size() < READING_HEAD_SIZE)
        return false;
    number = static_cast<std::uint16_t>(record[4] | (record[5] << 8));
    const bool hidden = m_list && m_list->hiddenContainsReading(number);
    record[6] = hidden ? 1 : 0;
    return hidden;
}

void CReportDoc::StoreUserFields(std::span<std::uint8_t> record) const
{
    if (!m_list)
        return;
    const auto view = ReadingRecordView::open(record);
    if (!view)
        return; // a record whose sections lie outside its body keeps its bytes
    std::array<std::uint8_t, 8> stamp{};
    std::copy(view->body.stamp().begin(), view->body.stamp().end(), stamp.begin());
    // A reading hidden after its user fields were edited keeps the edit too.
    const CReportRow *row = m_list->FindRow(view->head.readingNumber, stamp);
    if (!row)
        row = m_list->FindHiddenRow(view->head.readingNumber, stamp);
    if (!row)
        return;
    const std::size_t section = READING_HEAD_SIZE + view->body.header().userFieldOffset + kUserFieldSectionHeaderSize;
    // A row whose texts were never made holds no user fields (nor an edit of them): its
    // record keeps its bytes.
    const int count = std::min<int>(view->body.userFieldCount(), static_cast<int>(row->m_UserFieldNames.size()));
    // A changed text fills its 32 bytes: the text (cut to 31 characters), then zeros, so
    // nothing of the old text stays behind its NUL. A field that already holds the text
    // keeps its bytes.
    auto store = [&record](std::size_t at, const std::string &text) {
        const std::size_t n = std::min<std::size_t>(text.size(), kUserFieldTextSize - 1);
        std::uint8_t *field = record.data() + at;
        if (field[n] == 0 && std::memcmp(field, text.data(), n) == 0)
            return;
        std::memcpy(field, text.data(), n);
        std::memset(field + n, 0, kUserFieldTextSize - n);
    };
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = section + static_cast<std::size_t>(i) * USER_FIELD_ENTRY_SIZE;
        store(entry, row->m_UserFieldNames[static_cast<std::size_t>(i)]);
        if (static_cast<std::size_t>(i) < row->m_UserFieldValues.size())
            store(entry + kUserFieldTextSize, row->m_UserFieldValues[static_cast<std::size_t>(i)]);
    }
}

bool CReportDoc::prepareRecord(std::vector<std::uint8_t> &record)
{
    // A window of one reading type decides the hidden flags of its own readings only;
    // the readings of other types keep what their own windows stored.
    if (m_nReadingType == -1 || (record.size() > 7 && record[7] == static_cast<std::uint8_t>(m_nReadingType)))
        SetHiddenFlag(record);
    StoreUserFields(record);
    return true;
}

SaveResult CReportDoc::OnFileSave(const FileWorkHooks &hooks, const std::vector<std::int32_t> &columnOrder)
{
    const bool wasUnchanged = FileUnchanged();
    if (!confirmSaveOfChangedFile(msg::kSaveOverChangedFile))
        return SaveResult::Cancelled;
    if (m_fVersion == 1.0f) {
        Prompt prompt;
        prompt.icon = PromptIcon::Question;
        prompt.buttons = PromptButtons::YesNo;
        prompt.caption = msg::kProgramTitle;
        prompt.text = msg::kConvertBeforeSave;
        if (m_prompter.ask(prompt) != PromptAnswer::Yes)
            return SaveResult::Cancelled;
        return ConvertFileV1(GetPathName(), GetPathName(), hooks);
    }

    const std::string &path = GetPathName();
    FileReader source;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!source.open(path, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        SaveColumnOrder(columnOrder);
        return SaveResult::Failed;
    }
    const bool wholeHeader = source.readExact(header);
    source.close();
    const float version = floatAt(header, 0);
    if (!wholeHeader || !isCurrentVersion(version)) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }

    AtomicFile target(path);
    if (!target.open() || !target.write(header)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
        SaveColumnOrder(columnOrder);
        return SaveResult::Failed;
    }
    std::vector<std::uint8_t> record;
    bool written = true;
    const WalkResult walk = walkRecordsInFile(path, [&](const WalkedRecord &walked) {
        record.assign(walked.record.begin(), walked.record.end());
        prepareRecord(record);
        written = target.write(record);
        return written;
    });
    SaveResult result = SaveResult::Failed;
    std::vector<std::uint8_t> table;
    if (!written) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
    } else if (walk.stop != WalkStop::TableSignature || !readTail(path, walk.offset, table)) {
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorDuringSave);
    } else {
        // An empty list with no place in the table loses nothing.
        const bool hiddenStored = RewriteHiddenList(table) == 0 || m_FileHidden.empty();
        if (finishFile(target, table, m_prompter)) {
            noteOwnWrite(path, wasUnchanged);
            if (hiddenStored) {
                SetModifiedFlag(false);
                result = SaveResult::Saved;
            } else {
                reportHiddenColumnsNotStored(path);
            }
        }
    }
    SaveColumnOrder(columnOrder);
    return result;
}

int CReportDoc::RewriteHiddenList(std::vector<std::uint8_t> &table) const
{
    const std::span<const std::uint8_t> bytes(table);
    std::size_t pos = skipList(bytes, skipList(bytes, 4));
    std::size_t p = pos;
    std::size_t q = skipList(bytes, p);
    if (m_nReadingType != -1) {
        pos = q;
        for (;;) {
            if (pos >= bytes.size())
                return 201;
            if (bytes[pos++] != kTypeBlockStart) {
                m_prompter.show(PromptIcon::None, msg::kError);
                return 201;
            }
            std::uint32_t code = 0;
            if (!readU32At(bytes, pos, code))
                return 201;
            pos = skipList(bytes, skipList(bytes, pos + 4));
            p = pos;
            q = skipList(bytes, p);
            pos = q;
            if (static_cast<std::int32_t>(code) == m_nReadingType)
                break;
            if (pos >= bytes.size() || bytes[pos++] != kTypeBlockEnd) {
                m_prompter.show(PromptIcon::None, msg::kUnexpectedEndOfSubreport451);
                return 201;
            }
        }
    }
    std::vector<std::uint8_t> rewritten;
    rewritten.reserve(table.size());
    appendBytes(rewritten, bytes, 0, p);
    const auto list = hiddenListBytes();
    rewritten.insert(rewritten.end(), list.begin(), list.end());
    appendBytes(rewritten, bytes, q, bytes.size());
    table = std::move(rewritten);
    return 0;
}

std::string CReportDoc::SaveAsTarget(const std::string &chosenPath)
{
    std::string path = chosenPath;
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.substr(dot + 1) != "vdt")
        path += ".vdt";
    return path;
}

std::string CReportDoc::SaveSelectedTarget(const std::string &chosenPath)
{
    std::string ending = chosenPath.size() >= 4 ? chosenPath.substr(chosenPath.size() - 4) : chosenPath;
    for (auto &c : ending)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ending == ".vdt" ? chosenPath : chosenPath + ".vdt";
}

SaveResult CReportDoc::SaveAs(const std::string &chosenPath, const FileWorkHooks &hooks,
                              const std::vector<std::int32_t> &columnOrder)
{
    const std::string newPath = SaveAsTarget(chosenPath);
    if (sameFile(newPath, GetPathName()))
        return OnFileSave(hooks, columnOrder);
    const bool wasUnchanged = FileUnchanged();
    if (!confirmSaveOfChangedFile(msg::kSaveChangedFileAs))
        return SaveResult::Cancelled;

    FileReader source;
    std::string error;
    if (!source.open(GetPathName(), error)) {
        m_prompter.show(PromptIcon::None, formatText(msg::kSourceFileError, errno));
        return SaveResult::Failed;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const std::size_t headerBytes = source.read(header);
    source.close();
    if (headerBytes >= 4 && floatAt(header, 0) == 1.0f)
        return ConvertFileV1(GetPathName(), newPath, hooks);

    AtomicFile target(newPath);
    if (!target.open()) {
        m_prompter.show(PromptIcon::None, formatText(msg::kErrorCreatingFile, pathForMessage(newPath).c_str(), errno));
        return SaveResult::Failed;
    }
    if (headerBytes < kReadingFileHeaderSize) {
        m_prompter.show(PromptIcon::None, msg::kTooFewBytesInSource);
        return SaveResult::Failed;
    }
    const float version = floatAt(header, 0);
    if (!isCurrentVersion(version)) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }

    bool written = target.write(header);
    std::vector<std::uint8_t> record;
    const WalkResult walk = walkRecordsInFile(GetPathName(), [&](const WalkedRecord &walked) {
        record.assign(walked.record.begin(), walked.record.end());
        prepareRecord(record);
        written = written && target.write(record);
        return written;
    });
    if (!written) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
        return SaveResult::Failed;
    }
    if (walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort) {
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptFile);
        return SaveResult::Failed;
    }
    std::vector<std::uint8_t> source_table;
    if (walk.stop != WalkStop::TableSignature || !readTail(GetPathName(), walk.offset, source_table)) {
        m_prompter.show(PromptIcon::None, msg::kIncorrectHeaderPositionSaveAs);
        return SaveResult::Failed;
    }

    // The table is copied as it stands, with this window's hidden list put in.
    const std::span<const std::uint8_t> src(source_table);
    const auto hiddenList = hiddenListBytes();
    std::vector<std::uint8_t> table;
    std::size_t pos = skipList(src, skipList(src, 4));
    appendBytes(table, src, 0, pos);
    const std::size_t afterHidden = skipList(src, pos);
    bool hiddenStored = m_nReadingType == -1 || m_FileHidden.empty();
    if (m_nReadingType == -1)
        table.insert(table.end(), hiddenList.begin(), hiddenList.end());
    else
        appendBytes(table, src, pos, afterHidden);
    pos = afterHidden;
    while (pos < src.size()) {
        const std::uint8_t start = src[pos++];
        table.push_back(start);
        if (start != kTypeBlockStart) {
            m_prompter.show(PromptIcon::None, msg::kError);
            break;
        }
        std::uint32_t code = 0;
        const bool haveCode = readU32At(src, pos, code);
        const std::size_t listsStart = std::min(pos + 4, src.size());
        const std::size_t listsEnd = skipList(src, skipList(src, listsStart));
        appendBytes(table, src, pos, listsEnd);
        const std::size_t blockHiddenEnd = skipList(src, listsEnd);
        if (haveCode && static_cast<std::int32_t>(code) == m_nReadingType) {
            table.insert(table.end(), hiddenList.begin(), hiddenList.end());
            hiddenStored = true;
        } else
            appendBytes(table, src, listsEnd, blockHiddenEnd);
        pos = blockHiddenEnd;
        if (pos < src.size())
            table.push_back(src[pos]);
        if (pos >= src.size() || src[pos++] != kTypeBlockEnd)
            m_prompter.show(PromptIcon::None, msg::kUnexpectedEndOfSubreport450);
    }
    if (!finishFile(target, table, m_prompter))
        return SaveResult::Failed;

    SetPathName(newPath);
    SetReportTitle(titleFor(newPath));
    noteOwnWrite(newPath, wasUnchanged);
    if (hiddenStored)
        SetModifiedFlag(false);
    else
        reportHiddenColumnsNotStored(newPath);
    SaveColumnOrder(columnOrder);
    return SaveResult::Saved;
}

SaveResult CReportDoc::SaveSelectedReadings(const std::string &chosenPath, const std::vector<ReadingKey> &keys,
                                            const FileWorkHooks &hooks)
{
    const std::string target = SaveSelectedTarget(chosenPath);
    if (sameFile(target, GetPathName())) {
        m_prompter.show(PromptIcon::None, msg::kSourceAndTargetSame);
        return SaveResult::Failed;
    }
    if (!confirmSaveOfChangedFile(msg::kSaveChangedFileAs))
        return SaveResult::Cancelled;
    m_profile.setString("Settings", "VDTFileFolder", folderOfPath(target));

    AtomicFile file(target);
    if (!file.open()) {
        m_prompter.show(PromptIcon::None, std::string(msg::kErrorOpeningFile) + pathForMessage(target));
        return SaveResult::Failed;
    }
    FileReader source;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!source.open(GetPathName(), error)) {
        m_prompter.show(PromptIcon::None, msg::kUnableToOpenSource);
        return SaveResult::Failed;
    }
    const std::size_t headerBytes = source.read(header);
    source.close();
    const float version = floatAt(header, 0);
    if (headerBytes < kReadingFileHeaderSize || !isCurrentVersion(version)) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }
    ByteReader headerReader(header);
    const ReadingFileHeaderBlock headerBlock = readReadingFileHeaderBlock(headerReader);

    AtomicFileSink sink(file);
    ReadingFileWriter writer(sink);
    writer.begin(headerBlock);
    CDataFieldTable table;
    std::vector<std::uint8_t> record;
    bool cancelled = false;
    // Which selected readings the file still holds: one renumbered or gone since the
    // report read the file is not written, and the user is told how many.
    std::vector<bool> found(keys.size(), false);
    const WalkResult walk = walkRecordsInFile(GetPathName(), [&](const WalkedRecord &walked) {
        const auto body = ReadingBodyView::open(walked.body);
        bool chosen = false;
        for (std::size_t k = 0; body && k < keys.size(); ++k) {
            if (keys[k].readingNumber == walked.head.readingNumber
                && std::equal(keys[k].stamp.begin(), keys[k].stamp.end(), body->stamp().begin())) {
                chosen = true;
                found[k] = true;
            }
        }
        if (chosen) {
            record.assign(walked.record.begin(), walked.record.end());
            prepareRecord(record);
            if (writer.appendRecord(record) == RecordWriteStatus::WriteFailed)
                return false;
            table.AddReading(record);
        }
        if (hooks.pump)
            hooks.pump();
        if (hooks.cancelled && hooks.cancelled()) {
            cancelled = true;
            return false;
        }
        return true;
    });
    if (cancelled)
        return SaveResult::Cancelled;
    if (writer.failed()) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    switch (walk.stop) {
    case WalkStop::EndOfFile:
    case WalkStop::Truncated:
    case WalkStop::ReadError:
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
        return SaveResult::Failed;
    case WalkStop::LengthTooLarge:
    case WalkStop::LengthTooShort:
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
        return SaveResult::Failed;
    default:
        break;
    }
    if (!writer.finish(table) || !finishFile(file, {}, m_prompter)) {
        if (writer.failed())
            m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    if (const auto missing = std::count(found.begin(), found.end(), false); missing > 0)
        m_prompter.show(PromptIcon::Warning,
                        formatText(msg::kSelectedReadingsNotWritten, static_cast<int>(missing),
                                   static_cast<int>(keys.size()), pathForMessage(target).c_str(),
                                   pathForMessage(GetPathName()).c_str()));
    if (openFile)
        openFile(target);
    return SaveResult::Saved;
}

SaveResult CReportDoc::ConvertFileV1(const std::string &sourcePath, const std::string &targetPath,
                                     const FileWorkHooks &)
{
    // In place the temporary file replaces the source by its rename; no fixed
    // temporary name is needed.
    const std::string target = sameFile(sourcePath, targetPath) ? sourcePath : targetPath;
    FileReader source;
    std::string error;
    if (!source.open(sourcePath, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return SaveResult::Failed;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const bool wholeHeader = source.readExact(header);
    source.close();
    if (!wholeHeader) {
        m_prompter.show(PromptIcon::None, msg::kTooFewBytesInSource);
        return SaveResult::Failed;
    }
    if (floatAt(header, 0) != 1.0f) {
        m_prompter.show(PromptIcon::Information, msg::kIncorrectInputVersion);
        return SaveResult::Failed;
    }
    putF32(header, 0, 4.0f);
    putF32(header, kHeaderVersionFileOffset, 4.0f);
    putU32(header, kConvertedFromFileOffset, kVersionOneBits);

    AtomicFile file(target);
    if (!file.open() || !file.write(header)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    CDataFieldTable table;
    std::vector<std::uint8_t> record;
    bool failed = false;
    std::uint32_t converted = 0;
    UserFieldLosses losses;
    const WalkResult walk = walkBodiesV1InFile(sourcePath, [&](const WalkedRecord &walked) {
        std::uint32_t number = 0;
        readU32At(walked.body, 4, number);
        const bool hidden = m_list && m_list->hiddenContainsReading(static_cast<std::uint16_t>(number));
        record.clear();
        int userFieldsLeftOut = 0;
        if (convertBodyV1(walked.body, hidden ? 1 : 0, m_prompter, record, &userFieldsLeftOut) != BodyStatus::Ok) {
            m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
            failed = true;
            return false;
        }
        table.AddReading(record);
        if (!file.write(record)) {
            m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
            failed = true;
            return false;
        }
        ++converted;
        losses.note(number, userFieldsLeftOut);
        return true;
    });
    if (failed)
        return SaveResult::Failed;
    if (walk.stop == WalkStop::LengthTooLarge) {
        m_prompter.show(PromptIcon::None, msg::kTooLargeForReadBuffer);
        return SaveResult::Failed;
    }
    if (walk.stop == WalkStop::Truncated || walk.stop == WalkStop::LengthTooShort || walk.stop == WalkStop::ReadError) {
        m_prompter.show(PromptIcon::None, msg::kDesiredLengthNotRead);
        return SaveResult::Failed;
    }
    // A length of 0 ends the bodies. Only zeros may follow it: readings or the name lists
    // after it could not be carried over, and replacing the source would lose them.
    if (walk.stop == WalkStop::ZeroLength && !onlyZerosFrom(sourcePath, walk.offset)) {
        m_prompter.show(PromptIcon::Warning,
                        formatText(msg::kConversionWouldLoseReadings, pathForMessage(sourcePath).c_str(),
                                   static_cast<unsigned long long>(walk.offset)));
        return SaveResult::Failed;
    }

    const auto tableOffset = file.size();
    ByteWriter w;
    w.text("VDTH");
    std::vector<std::uint8_t> sourceTable;
    if (walk.stop == WalkStop::TableSignature && readTail(sourcePath, walk.offset, sourceTable)) {
        std::size_t pos = 4;
        const RawNameList dataFields = readRawNameList(sourceTable, pos);
        if (!dataFields.complete) {
            m_prompter.show(PromptIcon::None, msg::kUnexpectedEofR201);
            return SaveResult::Failed;
        }
        const RawNameList results = readRawNameList(sourceTable, pos);
        if (!results.complete) {
            m_prompter.show(PromptIcon::None, msg::kUnexpectedEofR202);
            return SaveResult::Failed;
        }
        w.text(dataFields.text);
        w.u8(0);
        w.text(results.text);
        w.u8(0);
    } else {
        // Without the old table the names gathered from the converted readings stand in
        // for its lists, so the new file still has a table its readers find.
        m_prompter.show(PromptIcon::None, msg::kUnexpectedHeader);
        writeNameList(w, table.allTypes().dataFields);
        writeNameList(w, table.allTypes().results);
    }
    const auto hiddenList = hiddenListBytes();
    w.bytes(hiddenList);
    for (const auto &entry : table.entries())
        writeTypeBlock(w, entry.type, entry.dataFields, entry.results, entry.hidden);

    putU32(header, kTableOffsetFileOffset, static_cast<std::uint32_t>(tableOffset));
    putU32(header, kReadingCountFileOffset, converted);
    if (!file.writeAt(0, header) || !finishFile(file, w.bytes(), m_prompter))
        return SaveResult::Failed;
    if (!losses.empty())
        m_prompter.show(PromptIcon::Warning, losses.message());

    SetModifiedFlag(false);
    if (closeWindow)
        closeWindow();
    if (openFile)
        openFile(target);
    return SaveResult::Saved;
}

bool CReportDoc::ReadPrintHeaderFooter(std::array<std::uint8_t, 256> &block)
{
    FileReader file;
    std::string error;
    if (!file.open(GetPathName(), error) || !file.seek(kPrintHeaderFileOffset) || !file.readExact(block)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    return true;
}

bool CReportDoc::WritePrintHeaderFooter(const std::array<std::uint8_t, 256> &block)
{
    // Only these 256 bytes change; the rest of the file is copied as it is.
    std::string contents;
    std::string error;
    if (!readWholeFile(GetPathName(), contents, error) || contents.size() < kReadingFileHeaderSize) {
        m_prompter.show(PromptIcon::Error,
                        formatText(msg::kFileCouldNotBeOpened, error.empty() ? "" : error.c_str()));
        return false;
    }
    std::memcpy(contents.data() + kPrintHeaderFileOffset, block.data(), block.size());
    const bool wasUnchanged = FileUnchanged();
    AtomicFile file(GetPathName());
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(contents.data());
    if (!file.open()) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return false;
    }
    if (!finishFile(file, {bytes, contents.size()}, m_prompter))
        return false;
    // A file another program changed stays one: only the header changed here.
    if (wasUnchanged)
        noteOwnWrite(GetPathName(), true);
    return true;
}
