#include "processes/printchartwindow.h"
#include "processes/printprocesstable.h"
#include "processes/processwindows.h"
#include "processes/printshortlist.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrmwykres.h"
#include "processes/tfsetchart.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace processes {

void connectProcessList(TFrm_procesy& list, shell::Session& session) {
  list.openChartSettings = [&session](QWidget* parent) {
    TFsetChart settings(session, parent);
    settings.exec();
  };
  // One chart window for the list's life, opened for the current process.
  list.openChart = [&session, &list, chart = static_cast<TFrmWykres*>(nullptr)](QWidget*) mutable {
    if (!chart) {
      chart = new TFrmWykres(session, &list);
      chart->openChartSettings = [&session](QWidget* parent) {
        TFsetChart settings(session, parent);
        return settings.exec() == QDialog::Accepted;
      };
      chart->printChart = [&session](TFrmWykres& window, const QString& pdfFile) {
        printChartWindow(window, *session.dataModule, pdfFile);
      };
    }
    chart->open();
    chart->setWindowState(chart->windowState() | Qt::WindowMaximized);
    chart->exec();
  };
  list.printProcess = [&session](QWidget* owner, const QString& pdfFile) {
    printProcessTable(session, owner, pdfFile);
  };
  list.printShortList = [&session](QWidget*, const QString& pdf) { printShortList(*session.dataModule, pdf); };
}

void registerProcessList(shell::WindowRegistry& windows, shell::Session& session) {
  // Kept for the run; the filter it shows lives in the data module and so
  // holds from one opening to the next.
  shell::addKeptWindow<TFrm_procesy>(windows, shell::Window::Processes, [&session](QWidget* owner) {
    auto* list = new TFrm_procesy(session, owner);
    connectProcessList(*list, session);
    return list;
  });
}

}  // namespace processes
