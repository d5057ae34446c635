#pragma once

#include <QString>

class QWidget;

namespace shell {

struct Session;

// The shell's own windows and procedures as the main window and start-up
// reach them. Each is defined next to its window.

// The login (TPasswordDlg, modal until a user logs in or it is cancelled):
// the user's level, 0 when cancelled, -1 when the users table could not be
// searched. On success session.userCode holds the user's code.
int Login(Session& session, QWidget* parent = nullptr);

// "Lista użytkowników" (TForm_Lista_Uzytkow), modal, at the logged level.
void ShowUserList(Session& session, QWidget* owner);

// "Parametry programu" (TForm_Parametry), modal. The caller closes the
// database before and opens it again after.
void ShowParameters(Session& session, QWidget* owner);

// The parameters window's start-up part: the start-up backup of modes 1
// and 2 (and the warning about a missing "arch_set.dat").
void StartupBackup(Session& session, QWidget* owner);

// The backup copy: the folder copy into backupDirectory/yyyymmdd, or the
// external program with its parameter template expanded. Asks first unless
// `withoutQuestion`. True when the copy was made.
bool RunBackup(Session& session, bool withoutQuestion, const QString& backupDirectory, const QString& parameters,
               QWidget* owner, const QString& externalProgram);

}  // namespace shell
