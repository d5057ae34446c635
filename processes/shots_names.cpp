/*
 * Shows the name chooser and each page of the process names window for the screenshot tool,
 * filling the name tables with a few rows first when they are empty. fillWhenEmpty adds rows only
 * to an empty table and then returns to its first row, so existing data is never added to. The
 * register name at index 0 gets a default only when it is blank.
 */
#include "processes/shots_names.h"

#include <QApplication>

#include "processes/tfrm_procopis.h"
#include "shell/session.h"
#include "shell/tfrm_lista_nazw_wybor.h"
#include "store/module/datamodule1.h"

namespace processes::shots {

namespace {

void fillWhenEmpty(store::Dataset& t, const QString& keyField, const QString& nameField,
                   const QList<std::pair<QVariant, QString>>& rows) {
  if (!t.active()) t.open();
  // A table with any row is not touched, so repeated runs add nothing.
  if (!t.isEmpty()) return;
  for (const auto& [key, name] : rows) {
    t.append();
    t.setValue(keyField, key);
    t.setValue(nameField, name);
    t.post();
  }
  // Leaves the first row current after the appends.
  t.first();
}

}  // namespace

void pictureNamesWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  {
    // The user-defined mode, so the picture has all three buttons.
    shell::TFrm_Lista_Nazw_wybor chooser(2);
    chooser.show();
    QApplication::processEvents();
    // The chooser is destroyed at the end of this block, before the names window is made.
    shoot(&chooser, QStringLiteral("names_chooser"));
  }
  // Product names are filled only when the names are not taken from an external source.
  if (!dm.nameSource.external())
    fillWhenEmpty(*dm.Tab_procname, QStringLiteral("Id_procesu"), QStringLiteral("Nazwaprocesu"),
                  {{QStringLiteral("12010001"), QStringLiteral("Szynka gotowana")},
                   {QStringLiteral("12010002"), QStringLiteral("Boczek wędzony")},
                   {QStringLiteral("12010003"), QStringLiteral("Kiełbasa śląska")}});
  fillWhenEmpty(*dm.Tab_procName_prog, QStringLiteral("PROGRAM"), QStringLiteral("Nazwaprocesu"),
                {{1, QStringLiteral("Parzenie")}, {2, QStringLiteral("Wędzenie na ciepło")}});
  fillWhenEmpty(
      dm.Tab(1), QStringLiteral("Id"), QStringLiteral("Opis"),
      {{QStringLiteral("12"), QStringLiteral("Wieprzowina")}, {QStringLiteral("13"), QStringLiteral("Wołowina")}});
  if (dm.settings().text(StationSettings::RegisterNames, 0).isEmpty())
    dm.settings().setText(StationSettings::RegisterNames, QStringLiteral("Surowiec"), 0);

  TFrm_procopis names(dm);
  const std::pair<int, const char*> pages[] = {{TFrm_procopis::ByProductId, "names_by_product"},
                                               {TFrm_procopis::ByProgramNumber, "names_by_program"},
                                               {TFrm_procopis::Registers, "names_registers"}};
  names.show();
  for (const auto& [page, picture] : pages) {
    names.showPage(page);
    QApplication::processEvents();
    shoot(&names, QLatin1String(picture));
  }
  // The register names page is pictured last, after the three pages of the loop.
  names.openRegisterNames();
  QApplication::processEvents();
  shoot(&names, QStringLiteral("names_register_names"));
  names.hide();
}

}  // namespace processes::shots
