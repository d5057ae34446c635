/*
 * Maps a result code to the Polish text a window shows. Several codes share one message, and any
 * code not listed falls through to a numbered general form.
 */
#include "link/resultcode.h"

namespace kwzlink {

QString ResultText(ResultCode code) {
  switch (code) {
    // No exchange took place, so there is nothing to show.
    case rc::NothingExchanged:
      return {};
    case rc::Ok:
      return QStringLiteral("Transmisja poprawna");
    case rc::PrefixedSendFailed:
    case rc::PortIoError:
      return QStringLiteral("Wybrany port komunikacyjny jest już używany");
    case rc::BadAck:
    case rc::Reserved3:
    case rc::ReadDataFailed:
    case rc::DownloadFailed:
    case rc::NoAnswer:
      return QStringLiteral("brak połączenia");
    case rc::PleaseWait:
      return QStringLiteral("Proszę czekać ...");
    case rc::Interrupted:
      return QStringLiteral("Przerwano transmisję z urządzeniem");
    case rc::PortMissing:
    case rc::PortNotOpen:
      return QStringLiteral("Wybrany port komunikacyjny nie istnieje w tym systemie");
    case rc::IoErrorReserved:
      return QStringLiteral("Błąd I/O");
    case rc::LinkBusy:
      return QStringLiteral("Trwa transmisja z innym urządzeniem. Spróbuj ponownie za chwilę.");
    case rc::UnknownDevice:
      return QStringLiteral("Nieznane urządzenie");
    case rc::ProcessRunning:
      return QStringLiteral("Nie można wykonać. Urządzenie w trakcie procesu.");
    case rc::OtherType:
      return QStringLiteral("Sterownik zgłasza inny typ niż zapisany na liście sterowników");
    case rc::NoSetupBlock:
      return QStringLiteral("Ten typ sterownika nie ma setupu dostępnego z komputera");
    // Unlisted codes, such as 5, 6, 7, 210 or 301, leave the switch and come out in the general
    // form, for example "Błąd nr  (5)".
    default:
      break;
  }
  // The general form (two spaces before the bracket, as the operators know it).
  return QStringLiteral("Błąd nr  (%1)").arg(code);
}

}  // namespace kwzlink
