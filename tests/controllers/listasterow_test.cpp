// The controller list: its grid, the empty-list text, and how it opens the
// settings window on the current or a new record; its registration.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "controllers/controllerwindows.h"
#include "controllers/shots_controllers.h"
#include "controllers/tfrm_listasterow.h"
#include "controllers/tfrm_ustawsterow.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "tests/controllers/controllersfixture.h"

using controllers::TFrm_ListaSterow;
using controllers::TFrm_UstawSterow;
using store::Dataset;

namespace {

class ListaSterowTest : public controllers_testing::ControllersTest {
 protected:
  // The settings windows the list opened, as (state of the table, name shown).
  void watch(TFrm_ListaSterow& list) {
    // Every settings window the list runs goes through this hook instead of being shown. It
    // records the logger table's state and the name field, then passes the window to onSettings,
    // if one is set, so a test can act inside it.
    list.runSettings = [this](TFrm_UstawSterow& w) {
      Dataset& t = *dm().Tab_logger;
      // The name comes from the window's DBEdit_Nazwa edit, so a window opened on a new record
      // records an empty string.
      opened.append({t.state(), w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"))->text()});
      if (onSettings) onSettings(w);
    };
  }
  // Entries are in the order the windows were opened, and there is one entry per opening.
  QList<std::pair<Dataset::State, QString>> opened;
  std::function<void(TFrm_UstawSterow&)> onSettings;
};

TEST_F(ListaSterowTest, TheGridShowsItsColumnsInNameOrder) {
  storeController(QStringLiteral("Wędzarnia"), 2, 5);
  storeController(QStringLiteral("Komora"), 1, 3);
  // Every stored row gets the same raw type text; the grid shows it as "PVX - 372", so the type
  // column is formatted rather than copied.
  dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"TypSterow\" = 'TYP: pvx372'"));
  // The update went straight to the database, so the table is refreshed to see it before the list
  // is built.
  dm().Tab_logger->refresh();
  TFrm_ListaSterow list(dm(), shell::kAdministrator);
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Lista Sterowników"));
  QAbstractItemModel* m = list.grid()->model();
  QStringList titles;
  for (int c = 0; c < m->columnCount(); ++c) titles.append(m->headerData(c, Qt::Horizontal).toString());
  EXPECT_EQ(titles, (QStringList{"Nazwa sterownika", "Typ sterownika", "COM", "Prędkość trans.", "Adr.RS-485"}));
  ASSERT_EQ(m->rowCount(), 2);
  QStringList first;
  for (int c = 0; c < m->columnCount(); ++c) first.append(m->index(0, c).data().toString());
  // "Komora" was stored second but is row 0, so rows are sorted by name. Its storeController(…, 1,
  // 3) arguments appear as COM 1 and address 3, with speed 9600.
  EXPECT_EQ(first, (QStringList{"Komora", "PVX - 372", "1", "9600", "3"}));
  EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("Wędzarnia"));
  EXPECT_EQ(list.grid()->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(ListaSterowTest, EnterOnAnEmptyListSaysSoAndOpensNothing) {
  TFrm_ListaSterow list(dm(), shell::kAdministrator);
  watch(list);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(list.grid(), &enter);
  EXPECT_FALSE(list.editCurrent());
  // The message appears twice: once for the Enter key and once for the direct editCurrent call.
  EXPECT_EQ(dialogs_.texts(), (QStringList{"lista sterowników jest pusta, dopisz nowy sterownik",
                                           "lista sterowników jest pusta, dopisz nowy sterownik"}));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ListaSterowTest, SettingsOpenOnTheRowPickedInTheGridOrOnANewRecord) {
  storeController(QStringLiteral("A"), 1, 1);
  storeController(QStringLiteral("B"), 1, 2);
  TFrm_ListaSterow list(dm(), shell::kAdministrator);
  watch(list);
  // Selecting row 1 makes "B" the current record, so Enter opens the settings on it in Browse
  // state.
  list.grid()->selectRow(1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(list.grid(), &enter);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], std::make_pair(Dataset::State::Browse, QStringLiteral("B")));

  // The second window gets a typed name and is then cancelled. The checks below show that
  // cancelling returns the table to Browse and adds no row.
  onSettings = [](TFrm_UstawSterow& w) {
    w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"))->setText(QStringLiteral("C"));
    w.cancelEdits();
  };
  list.insertController();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], std::make_pair(Dataset::State::Insert, QString()));
  EXPECT_EQ(dm().Tab_logger->state(), Dataset::State::Browse) << "Anuluj drops the new record";
  EXPECT_EQ(list.grid()->model()->rowCount(), 2);
}

TEST_F(ListaSterowTest, DeleteAsksFirst) {
  storeController(QStringLiteral("A"), 1, 1);
  TFrm_ListaSterow list(dm(), shell::kAdministrator);
  // Answers are consumed in order: the first No keeps the row, and the following Yes deletes it.
  dialogs_.script({Dialogs::Answer::No, Dialogs::Answer::Yes});
  EXPECT_FALSE(list.deleteCurrent());
  EXPECT_EQ(list.grid()->model()->rowCount(), 1);
  EXPECT_TRUE(list.deleteCurrent());
  EXPECT_EQ(list.grid()->model()->rowCount(), 0);
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Usunąć rekord?", "Usunąć rekord?"}));
}

TEST_F(ListaSterowTest, TheListJoinsTheMainWindow) {
  shell::WindowRegistry windows;
  shell::Session session;
  // The Controllers window only becomes available through registerControllerList.
  EXPECT_FALSE(windows.available(shell::Window::Controllers));
  controllers::registerControllerList(windows, session);
  EXPECT_TRUE(windows.available(shell::Window::Controllers));
}

TEST_F(ListaSterowTest, ThePicturesShowEachWindowOverTwoControllers) {
  shell::Session session;
  session.dataModule = &dm();
  session.level = shell::kAdministrator;
  QStringList shots;
  // The callback is called once per window with its picture name. The expected list fixes both the
  // order and each window's title.
  controllers::shots::pictureControllerWindows(session, [&](QWidget* w, const QString& name) {
    EXPECT_TRUE(w->isVisible()) << name.toStdString();
    shots.append(name + QLatin1Char('/') + w->windowTitle());
  });
  EXPECT_EQ(shots, (QStringList{"controllers_list/Lista Sterowników", "controllers_settings/Ustawienia sterownika",
                                "controllers_chooser/Wybierz urządzenie"}));
  // Taking the pictures leaves exactly two controllers stored in the logger table.
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM \"logger\"")).toInt(), 2);
}

}  // namespace
