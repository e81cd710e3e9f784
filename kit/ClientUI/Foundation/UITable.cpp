#include "kit/ClientUI/Foundation/UITable.h"

namespace Ostrel
{
namespace
{
// Guarded by the kit core lock, like every page.
uint32_t s_rowCounter = 1;
}  // namespace

UITableHeaderCell::UITableHeaderCell(uint32_t textId, int32_t width)
    : UIElement(textId, new UIStatusConstant(1)), m_width(width)
{
    if (m_width == 0)
        m_width = int32_t(GetText().GetLength()) + 1;
}

uint32_t UITableRow::SetFlag(uint32_t mask, bool on)
{
    if (on)
    {
        flags |= mask;
        return mask;
    }
    flags &= ~mask;
    return 0;
}

uint32_t UITable::GetRowCounter()
{
    return s_rowCounter;
}

UITable::~UITable()
{
    selectedRow = -1;
    ClearRows();
    for (UITableHeaderCell* cell : m_headerCells)
        delete cell;
    m_headerCells.clear();
}

void UITable::AddRow(UITableRow* row)
{
    row->SetRowId(s_rowCounter++);
    m_rows.push_back(row);
}

void UITable::ClearRows()
{
    for (UITableRow* row : m_rows)
        delete row;
    m_rows.clear();
    selectedRow = -1;
    markedRow = -1;
    s_rowCounter = 1;
}

UITableRow* UITable::FindRow(uint32_t id) const
{
    for (UITableRow* row : m_rows)
        if (row->GetId() == id)
            return row;
    return nullptr;
}
}  // namespace Ostrel
