#pragma once

// Message numbers posted between the worker threads and the windows. They
// keep the numbers of the original window messages (WM_USER = 1024) so that
// traces and field notes stay comparable.
namespace msg {

constexpr int kWmUser = 1024;
constexpr int Progress = kWmUser + 1;            // 1025: progress window, wParam max, lParam position
constexpr int ArchiveStep = kWmUser + 2;         // 1026: archiver step finished
constexpr int TransferProgress = kWmUser + 12;   // 1036: download and program-transfer progress
constexpr int Completion = kWmUser + 100;        // 1124: transaction done, wParam command, lParam result
constexpr int ProgressCancel = 0x7E8;            // 2024: cancel pressed in a progress window
// From the data module's table events to the windows that show the tables.
constexpr int ProcessNamesChanged = kWmUser + 20;   // 1044: names by product ID, wParam count, lParam record
constexpr int ProgramNamesChanged = kWmUser + 21;   // 1045: names by program number, the same
constexpr int ProcessNamesScrolled = kWmUser + 22;  // 1046: wParam -1, lParam record number
constexpr int ProgramNamesScrolled = kWmUser + 23;  // 1047: the same for names by program number
constexpr int DetailRefresh = kWmUser + 24;         // 1048: monitor to detail view, refresh from the stored record
constexpr int ProcessScrolled = kWmUser + 26;       // 1050: process list, wParam Lp, lParam controller id

}  // namespace msg
