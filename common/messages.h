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

}  // namespace msg
