// A report window's hidden-column list in its file's name table ("VDTH"): Save replaces
// the window's own list where it stands, Save As copies the whole table with the list put
// in. Both walk the table as its lists and blocks are laid out, and say so where a block
// does not hold together.

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/prompter.h"
#include "readings/data_field_table.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <algorithm>

namespace {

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

} // namespace

std::vector<std::uint8_t> CReportDoc::hiddenListBytes() const
{
    ByteWriter w;
    writeNameList(w, NameList(m_FileHidden.begin(), m_FileHidden.end()));
    return w.take();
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
    // In a damaged table (a list cut off by the file's end) the list put in could change
    // what the file's reports show: the table then keeps its bytes.
    if (!tablesShowTheSameLists(table, rewritten, m_nReadingType))
        return 201;
    table = std::move(rewritten);
    return 0;
}

bool CReportDoc::copyTableWithHiddenList(std::span<const std::uint8_t> src, std::vector<std::uint8_t> &table,
                                         bool &hiddenStored) const
{
    const auto hiddenList = hiddenListBytes();
    table.clear();
    std::size_t pos = skipList(src, skipList(src, 4));
    appendBytes(table, src, 0, pos);
    const std::size_t afterHidden = skipList(src, pos);
    hiddenStored = m_nReadingType == -1 || m_FileHidden.empty();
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
            return false;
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
    return true;
}
