#pragma once
// A page's table in its least form: header cells (a text id and a width; 0: as wide as the label
// and one), rows (an id from the page's row counter, cells of text, user data and flags, and a
// status), the selected row and the marked row (-1: none).

#include <cstdint>
#include <list>
#include <vector>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
class UITableHeaderCell : public UIElement
{
public:
    UITableHeaderCell(uint32_t textId, uint32_t width) : UIElement(textId, nullptr), m_width(width) {}
    uint32_t GetWidth() const { return m_width; }

private:
    uint32_t m_width;
};

class UITableRow : public UIElement
{
public:
    // No id until a page adds it; that many empty cells.
    explicit UITableRow(uint32_t cellCount, UIStatusCallbackBase* statusCallback = nullptr)
        : UIElement(UIElement::LASTID, statusCallback), m_cells(cellCount, String(""))
    {
    }
    void SetRowId(uint32_t id) { SetId(id); }
    std::vector<String>& GetCells() { return m_cells; }
    const std::vector<String>& GetCells() const { return m_cells; }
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
    void AddRow(UITableRow* row) { m_rows.push_back(row); }
    // Deletes every row; the selection and the mark go.
    void ClearRows();
    UITableRow* FindRow(uint32_t id) const;
    const std::vector<UITableHeaderCell*>& GetHeaderCells() const { return m_headerCells; }
    const std::list<UITableRow*>& GetRows() const { return m_rows; }

    int32_t selectedRow = -1;
    int32_t markedRow = -1;

private:
    std::vector<UITableHeaderCell*> m_headerCells;
    std::list<UITableRow*> m_rows;
};
}  // namespace Ostrel
