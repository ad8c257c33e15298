#pragma once
// What stands behind every item of the data-field tree and every row of its list pane:
// one record (the document itself for the root) with the item's text, colour, image and
// pop-up menus, and the sorting of its children.

#include "readings/vdf_file.h"

#include <cstdint>
#include <memory>
#include <string>

class CVDFDoc;

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kRootTextColor = 0x000000;
inline constexpr std::uint32_t kModeTextColor = 0xFF0000;
inline constexpr std::uint32_t kFieldTextColor = 0x0000FF;
inline constexpr std::uint32_t kEntryTextColor = 0x408080;
// The item that is both selected and focused is drawn on this colour.
inline constexpr std::uint32_t kFocusedItemBackground = 0x5CFFFF;

class CVDFItem {
public:
    virtual ~CVDFItem() = default;

    // Orders the children by name, case-insensitively ascending; equal names keep their order.
    virtual void SortChildren() = 0;
    virtual std::uint32_t GetTextColor() const = 0;
    // The mode, field or entry shown; null for the root.
    virtual VDF_RECORD *GetRecord() const = 0;
    virtual void SetText(const std::string &text) = 0;
    virtual VdfLevel GetLevel() const = 0;
    int GetImage() const { return static_cast<int>(GetLevel()); }
    // The name of the pop-up menu the list pane shows with this item as its parent, for a
    // right click on a row or on empty space; empty: no menu.
    virtual std::string GetListMenu(bool onRow) const = 0;
    // The name of the pop-up menu the tree shows for this item or for empty space.
    virtual std::string GetTreeMenu(bool onItem) const = 0;
    virtual std::string GetText() const = 0;

    // The record's index in its parent's list when a fill created the item; -1 before.
    int m_nPosition = -1;

    // The item for a record of the document (the root for a null record).
    static std::unique_ptr<CVDFItem> Create(CVDFDoc &document, VDF_RECORD *record);
};

class CVDFRootItem : public CVDFItem {
public:
    explicit CVDFRootItem(CVDFDoc &document);
    void SortChildren() override;
    std::uint32_t GetTextColor() const override { return kRootTextColor; }
    VDF_RECORD *GetRecord() const override { return nullptr; }
    void SetText(const std::string &text) override { m_strText = text; }
    VdfLevel GetLevel() const override { return VdfLevel::Root; }
    std::string GetListMenu(bool onRow) const override;
    std::string GetTreeMenu(bool onItem) const override;
    std::string GetText() const override { return m_strText; }

private:
    CVDFDoc &m_document;
    std::string m_strText;
};

class CVDFModeItem : public CVDFItem {
public:
    explicit CVDFModeItem(VDF_MODE &mode) : m_mode(mode) {}
    void SortChildren() override;
    std::uint32_t GetTextColor() const override { return kModeTextColor; }
    VDF_RECORD *GetRecord() const override { return &m_mode; }
    void SetText(const std::string &text) override { m_mode.name = text; }
    VdfLevel GetLevel() const override { return VdfLevel::Mode; }
    std::string GetListMenu(bool onRow) const override;
    std::string GetTreeMenu(bool onItem) const override;
    std::string GetText() const override { return m_mode.name; }

private:
    VDF_MODE &m_mode;
};

class CVDFFieldItem : public CVDFItem {
public:
    explicit CVDFFieldItem(VDF_FIELD &field) : m_field(field) {}
    void SortChildren() override;
    std::uint32_t GetTextColor() const override { return kFieldTextColor; }
    VDF_RECORD *GetRecord() const override { return &m_field; }
    void SetText(const std::string &text) override { m_field.name = text; }
    VdfLevel GetLevel() const override { return VdfLevel::Field; }
    std::string GetListMenu(bool onRow) const override;
    std::string GetTreeMenu(bool onItem) const override;
    std::string GetText() const override { return m_field.name; }

private:
    VDF_FIELD &m_field;
};

class CVDFEntryItem : public CVDFItem {
public:
    explicit CVDFEntryItem(VDF_ENTRY &entry) : m_entry(entry) {}
    void SortChildren() override {}
    std::uint32_t GetTextColor() const override { return kEntryTextColor; }
    VDF_RECORD *GetRecord() const override { return &m_entry; }
    void SetText(const std::string &text) override { m_entry.text = text; }
    VdfLevel GetLevel() const override { return VdfLevel::Entry; }
    std::string GetListMenu(bool) const override { return {}; }
    std::string GetTreeMenu(bool onItem) const override;
    std::string GetText() const override { return m_entry.text; }

private:
    VDF_ENTRY &m_entry;
};

// The text of a record as its item shows it.
std::string VdfRecordText(const VDF_RECORD &record);
