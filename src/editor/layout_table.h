// The main window's design rectangles: where every named plane of the main window lies in the
// 1200 x 500 design space. The layout manager looks a plane's rectangle up by its name when the
// plane registers; resizing the editor scales the registered nodes from these rectangles.
#pragma once

#include <memory>
#include <vector>

#include "ui/layout_manager.h"

namespace ZADRIX
{

// One row of the table: an entry and the entry under whose children it goes (null: the top level).
struct LayoutTableRow
{
    const char* Name;
    const char* Parent;
    float L, T, R, B;
};

// The rows in table order (depth first); every parent stands before its children.
const std::vector<LayoutTableRow>& MainWindowLayoutRows();

// Empties the table and fills it with the main window's entries, each under its parent.
void FillMainWindowLayoutTable(std::vector<LayoutManager::ControlLayout>& table);

// The main window's table, filled once per process and shared by every instance's layout manager.
std::shared_ptr<const LayoutManager::LayoutTable> MainWindowLayoutTable();

} // namespace ZADRIX
