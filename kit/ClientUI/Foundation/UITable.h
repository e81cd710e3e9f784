#pragma once
// A page's table: header cells (a text id and a width in characters; 0: as wide as the label and
// one; a header cell is never available), rows (an id from the row counter every table shares,
// cells of text, user data and flags; a row is selectable while its status is 0), the selected row
// and the marked row (-1: none). Clearing any table's rows sets the shared counter back to 1.

#include <cstdint>
#include <list>
#include <vector>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
class UITableHeaderCell : public UIElement
{
public:
    UITableHeaderCell(uint32_t textId, int32_t width);
    int32_t GetWidth() const { return m_width; }

private:
    int32_t m_width;
};

class UITableRow : public UIElement
{
public:
    // No id until a page adds it; that many empty cells; takes the status callback.
    explicit UITableRow(uint32_t cellCount, UIStatusCallbackBase* statusCallback = nullptr)
        : UIElement(UIElement::LASTID, statusCallback), m_cells(cellCount, String(""))
    {
    }
    // Rows are always enabled; whether one can be chosen is its status.
    bool IsEnabled() const override { return true; }
    bool IsSelectable() const { return GetStatus() == 0; }
    void SetRowId(uint32_t id) { SetId(id); }
    // The index must be below the cell count.
    String& GetCell(uint32_t index) { return m_cells.at(index); }
    std::vector<String>& GetCells() { return m_cells; }
    const std::vector<String>& GetCells() const { return m_cells; }
    // Sets (the mask answered) or clears (0 answered) the bits.
    uint32_t SetFlag(uint32_t mask, bool on);
    uint32_t userData = 0;
    uint32_t flags = 0;

private:
    std::vector<String> m_cells;
};

class UITable
{
public:
    UITable() = default;
    ~UITable();
    UITable(const UITable&) = delete;
    UITable& operator=(const UITable&) = delete;

    void AddHeaderCell(UITableHeaderCell* cell) { m_headerCells.push_back(cell); }
    uint32_t GetColumnCount() const { return uint32_t(m_headerCells.size()); }
    // The row takes the shared counter's next id.
    void AddRow(UITableRow* row);
    // Deletes every row (the selection and the mark go); the shared counter starts again at 1.
    void ClearRows();
    UITableRow* FindRow(uint32_t id) const;
    const std::vector<UITableHeaderCell*>& GetHeaderCells() const { return m_headerCells; }
    const std::list<UITableRow*>& GetRows() const { return m_rows; }

    // The id the next row added to any table gets.
    static uint32_t GetRowCounter();

    int32_t selectedRow = -1;
    int32_t markedRow = -1;

private:
    std::vector<UITableHeaderCell*> m_headerCells;
    std::list<UITableRow*> m_rows;
};
}  // namespace Ostrel
