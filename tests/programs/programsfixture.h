#pragma once

#include <QSqlQuery>

#include "programs/programtypes.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"
#include "store/module/programstore.h"
#include "tests/controllers/controllersfixture.h"
#include "tests/link/qtprint.h"

namespace programs_testing {

// A data module on a fresh directory, two simulated lines as COM 1 and
// COM 2, scripted boxes, and a session for the windows.
class ProgramsTest : public controllers_testing::ControllersTest {
 protected:
  ProgramsTest() {
    session.startupDirectory = dir_.path();
    session.dataModule = &dm();
    programs::CurrentControllerType::instance() = {};
  }

  // A controller of a type as the list stores it after identification.
  int storeTypedController(const QString& name, const QString& typeText, int port, int address, int protocol) {
    const int id = storeController(name, port, address, protocol);
    auto& t = *dm().Tab_logger;
    t.locate({QStringLiteral("Id_numer")}, {id});
    t.edit();
    t.setValue(QStringLiteral("TypSterow"), typeText);
    t.post();
    return id;
  }

  // A program as the editor leaves it: the record, then its steps.
  int storeProgram(const QString& name, const QString& typeText, const store::ProgramSteps& steps = {}) {
    auto& t = *dm().Tab_Programy;
    t.append();
    t.setValue(QStringLiteral("Nazwa_programu"), name);
    t.setValue(QStringLiteral("Typ_sterownika"), typeText);
    t.post();
    const int id = t.asInt(QStringLiteral("Id"));
    if (!steps.empty()) store::ProgramStore(dm()).saveSteps(id, steps);
    return id;
  }

  int count(const QString& sql, const QVariantList& binds = {}) { return dm().database().scalar(sql, binds).toInt(); }

  static kwzlink::ProgramStep step(int hours, int minutes, int chamber, int core, int humidity, int name) {
    return {static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes), chamber, core, humidity,
            static_cast<std::uint8_t>(name)};
  }

  shell::Session session;
};

}  // namespace programs_testing
