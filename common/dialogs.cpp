#include "common/dialogs.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <atomic>

#include "common/tsan.h"

namespace {

class ConsoleDialogs final : public Dialogs {
 public:
  void information(const QString& text, const QString& caption) override { print("", text, caption); }
  void warning(const QString& text, const QString& caption) override { print("uwaga: ", text, caption); }
  void error(const QString& text, const QString& caption) override { print("błąd: ", text, caption); }
  // Nothing reads input at a console, so the question is printed and answered No at once;
  // askYesNoCancel below also gives No, not Cancel.
  bool askYesNo(const QString& text, const QString& caption) override {
    print("pytanie (odpowiedź: Nie): ", text, caption);
    return false;
  }
  Answer askYesNoCancel(const QString& text, const QString& caption) override {
    print("pytanie (odpowiedź: Nie): ", text, caption);
    return Answer::No;
  }

 private:
  // Prints the prefix, then "caption: " only when the caption is non-empty, then the text with
  // CRLF turned into LF, flushed by endl. For example, caption "Kopia" and text "a\r\nb" print as
  // "Kopia: a" and "b" on two lines.
  static void print(const char* prefix, const QString& text, const QString& caption) {
    QTextStream err(stderr);
    err << QString::fromUtf8(prefix);
    if (!caption.isEmpty()) err << caption << ": ";
    err << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << Qt::endl;
  }
};

// Not owned: install stores a bare pointer and nothing here deletes it; null means none installed.
std::atomic<Dialogs*> g_installed{nullptr};

// The pointer is loaded on every call, so an instance installed or removed later takes effect at
// the next box; the console fallback is built once, on first use.
Dialogs& installedOrConsole() {
  static ConsoleDialogs console;
  Dialogs* d = g_installed.load();
  return d ? *d : console;
}

// The windows' thread; without an application every thread counts as it
// (nothing could deliver a posted box).
bool onWindowsThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Answers to questions are thrown away, since a posted box has no caller left waiting for them.
void showNow(Dialogs& d, Dialogs::Kind kind, const QString& text, const QString& caption) {
  switch (kind) {
    case Dialogs::Kind::Warning:
      d.warning(text, caption);
      break;
    case Dialogs::Kind::Error:
      d.error(text, caption);
      break;
    case Dialogs::Kind::YesNo:
      d.askYesNo(text, caption);
      break;
    case Dialogs::Kind::YesNoCancel:
      d.askYesNoCancel(text, caption);
      break;
    case Dialogs::Kind::Text:
      d.askText(text, caption);
      break;
    case Dialogs::Kind::Information:
      d.information(text, caption);
      break;
  }
}

// What a worker thread gets from Dialogs::current().
class PostingDialogs final : public Dialogs {
 public:
  void information(const QString& text, const QString& caption) override { show(Kind::Information, text, caption); }
  void warning(const QString& text, const QString& caption) override { show(Kind::Warning, text, caption); }
  void error(const QString& text, const QString& caption) override { show(Kind::Error, text, caption); }
  // A worker's question is posted as a warning box, so its text still reaches the windows, and the
  // worker gets No without waiting.
  bool askYesNo(const QString& text, const QString& caption) override {
    show(Kind::Warning, text, caption);
    return false;
  }
  Answer askYesNoCancel(const QString& text, const QString& caption) override {
    show(Kind::Warning, text, caption);
    return Answer::No;
  }
};

}  // namespace

std::optional<QString> Dialogs::askText(const QString&, const QString&, bool) { return std::nullopt; }

// YesNo, YesNoCancel and Text notices fall through to information().
void Dialogs::notice(Kind kind, const QString& text, const QString& caption) {
  switch (kind) {
    case Kind::Warning:
      warning(text, caption);
      break;
    case Kind::Error:
      error(text, caption);
      break;
    default:
      information(text, caption);
      break;
  }
}

// One stateless posting instance serves every worker thread; the windows' thread, or any thread
// while no application exists, gets the installed instance or the console.
Dialogs& Dialogs::current() {
  static PostingDialogs posting;
  if (!onWindowsThread()) return posting;
  return installedOrConsole();
}

namespace {

class BoxEvent final : public QEvent {
 public:
  BoxEvent(Dialogs::Kind kind, QString text, QString caption)
      : QEvent(type()), kind(kind), text(std::move(text)), caption(std::move(caption)) {}
  static QEvent::Type type() {
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
  }
  const Dialogs::Kind kind;
  const QString text, caption;
};

// Shows posted boxes on the windows' thread.
class BoxShower final : public QObject {
 public:
  // Created on first use and moved to the application's thread, so its event() runs there. It is
  // reached only from show() off the windows' thread, which onWindowsThread reports only while an
  // application exists, so instance() is non-null here.
  static BoxShower* instance() {
    static BoxShower* shower = [] {
      auto* s = new BoxShower;
      s->moveToThread(QCoreApplication::instance()->thread());
      return s;
    }();
    return shower;
  }
  // The acquire runs for every event, before the type check, and pairs with the release in show().
  bool event(QEvent* e) override {
    tsan::acquire(e);
    if (e->type() != BoxEvent::type()) return QObject::event(e);
    const auto* box = static_cast<const BoxEvent*>(e);
    showNow(installedOrConsole(), box->kind, box->text, box->caption);
    return true;
  }
};

}  // namespace

void Dialogs::show(Kind kind, const QString& text, const QString& caption) {
  if (onWindowsThread()) {
    showNow(installedOrConsole(), kind, text, caption);
    return;
  }
  // The instance is looked up when the box is shown: the one installed then
  // is the one the windows use.
  // The box travels as an event, complete before it is posted, so nothing
  // of it is written on this thread once the windows' thread may read it.
  auto* box = new BoxEvent(kind, text, caption);
  tsan::release(box);
  QCoreApplication::postEvent(BoxShower::instance(), box);
}

void Dialogs::install(Dialogs* dialogs) { g_installed.store(dialogs); }

void ScriptedDialogs::script(std::initializer_list<Answer> answers) {
  QMutexLocker lock(&mutex_);
  for (Answer a : answers) script_.append(a);
}

void ScriptedDialogs::record(Kind kind, const QString& text, const QString& caption) {
  QMutexLocker lock(&mutex_);
  shown_.append({kind, text, caption});
}

// Records the question, then takes the oldest scripted answer; with the script empty it returns
// fallback_ (No unless setFallback changed it) and counts one unscripted question.
Dialogs::Answer ScriptedDialogs::next(Kind kind, const QString& text, const QString& caption) {
  QMutexLocker lock(&mutex_);
  shown_.append({kind, text, caption});
  if (script_.isEmpty()) {
    ++unscripted_;
    return fallback_;
  }
  return script_.takeFirst();
}

void ScriptedDialogs::information(const QString& text, const QString& caption) {
  record(Kind::Information, text, caption);
}
void ScriptedDialogs::warning(const QString& text, const QString& caption) { record(Kind::Warning, text, caption); }
void ScriptedDialogs::error(const QString& text, const QString& caption) { record(Kind::Error, text, caption); }

// True only for a scripted Yes; Ok, No and Cancel all read as No.
bool ScriptedDialogs::askYesNo(const QString& text, const QString& caption) {
  return next(Kind::YesNo, text, caption) == Answer::Yes;
}

Dialogs::Answer ScriptedDialogs::askYesNoCancel(const QString& text, const QString& caption) {
  return next(Kind::YesNoCancel, text, caption);
}

void ScriptedDialogs::scriptText(std::initializer_list<QString> answers) {
  QMutexLocker lock(&mutex_);
  for (const QString& a : answers) textScript_.append(a);
}

// The secret flag is ignored; an empty text script means cancelled and counts as unscripted, like
// a yes/no question past its script.
std::optional<QString> ScriptedDialogs::askText(const QString& prompt, const QString& caption, bool) {
  QMutexLocker lock(&mutex_);
  shown_.append({Kind::Text, prompt, caption});
  if (textScript_.isEmpty()) {
    ++unscripted_;
    return std::nullopt;
  }
  return textScript_.takeFirst();
}

// Recorded with notice set and never routed to information, warning or error, so tests can tell a
// notice from a box.
void ScriptedDialogs::notice(Kind kind, const QString& text, const QString& caption) {
  QMutexLocker lock(&mutex_);
  shown_.append({kind, text, caption, true});
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
  QMutexLocker lock(&mutex_);
  return shown_;
}

QStringList ScriptedDialogs::texts() const {
  QMutexLocker lock(&mutex_);
  QStringList out;
  for (const auto& s : shown_) out.append(s.text);
  return out;
}

int ScriptedDialogs::unscripted() const {
  QMutexLocker lock(&mutex_);
  return unscripted_;
}

void ScriptedDialogs::clear() {
  QMutexLocker lock(&mutex_);
  shown_.clear();
  script_.clear();
  textScript_.clear();
  unscripted_ = 0;
}
