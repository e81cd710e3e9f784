#include "kit/ClientUI/Foundation/UITable.h"

namespace Ostrel
{
UITable::~UITable()
{
    ClearRows();
    for (UITableHeaderCell* cell : m_headerCells)
        delete cell;
    m_headerCells.clear();
}

void UITable::ClearRows()
{
    for (UITableRow* row : m_rows)
        delete row;
    m_rows.clear();
    selectedRow = -1;
    markedRow = -1;
}

UITableRow* UITable::FindRow(uint32_t id) const
{
    for (UITableRow* row : m_rows)
        if (row->GetId() == id)
            return row;
    return nullptr;
}
}  // namespace Ostrel
