#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

// Every message box and question of the suite goes through Dialogs, so the
// windows' decisions can be driven offscreen and their exact texts checked.
class Dialogs {
 public:
  enum class Kind { Information, Warning, Error, YesNo, YesNoCancel, Text };
  enum class Answer { Ok, Yes, No, Cancel };

  virtual ~Dialogs() = default;

  virtual void information(const QString& text, const QString& caption = {}) = 0;
  virtual void warning(const QString& text, const QString& caption = {}) = 0;
  virtual void error(const QString& text, const QString& caption = {}) = 0;
  // Yes or No; true for Yes.
  virtual bool askYesNo(const QString& text, const QString& caption = {}) = 0;
  virtual Answer askYesNoCancel(const QString& text, const QString& caption = {}) = 0;
  // Yes or No with No the button that Enter presses: for a step that cannot
  // be undone (a deletion). Otherwise as askYesNo, which it defaults to.
  virtual bool askYesNoDefaultNo(const QString& text, const QString& caption = {}) { return askYesNo(text, caption); }
  // A line typed by the user (shown as '*' when `secret`); nothing when the
  // question was cancelled. Without a window nobody can type: nothing.
  virtual std::optional<QString> askText(const QString& prompt, const QString& caption = {}, bool secret = false);
  // Told without waiting for anybody: what the station says while it runs
  // by itself (the nightly backup), when whoever comes may read it but
  // nothing may stop for a click. `kind` is Information, Warning or Error.
  // By default the same as the box of that kind.
  virtual void notice(Kind kind, const QString& text, const QString& caption = {});

  // The process-wide instance; without one installed the texts go to
  // standard error and every question is answered No (nothing is done that
  // nobody confirmed). Called on any other thread than the windows' (the
  // application's), it hands out a stand-in that posts every box to the
  // windows' thread and shows it there through the installed instance; a
  // question asked there is answered No at once, since a worker must never
  // wait for the windows (they may be waiting for it).
  static Dialogs& current();
  static void install(Dialogs* dialogs);
  // Shows the box on the windows' thread: at once when called there, posted
  // to it from any other thread.
  static void show(Kind kind, const QString& text, const QString& caption = {});
};

// For tests: answers from a script and records every text shown.
class ScriptedDialogs final : public Dialogs {
 public:
  struct Shown {
    Kind kind;
    QString text;
    QString caption;
    bool notice = false;  // told without waiting
  };

  // Answers are taken in order; when the script runs out a question gets
  // `fallback` and is counted as unscripted.
  void script(std::initializer_list<Answer> answers);
  void setFallback(Answer fallback) { fallback_ = fallback; }

  void information(const QString& text, const QString& caption = {}) override;
  void warning(const QString& text, const QString& caption = {}) override;
  void error(const QString& text, const QString& caption = {}) override;
  bool askYesNo(const QString& text, const QString& caption = {}) override;
  Answer askYesNoCancel(const QString& text, const QString& caption = {}) override;
  // Typed answers are taken in order; none left means cancelled.
  void scriptText(std::initializer_list<QString> answers);
  std::optional<QString> askText(const QString& prompt, const QString& caption = {}, bool secret = false) override;
  void notice(Kind kind, const QString& text, const QString& caption = {}) override;

  QList<Shown> shown() const;
  QStringList texts() const;
  int unscripted() const;
  void clear();

 private:
  Answer next(Kind kind, const QString& text, const QString& caption);
  void record(Kind kind, const QString& text, const QString& caption);

  mutable QMutex mutex_;
  QList<Shown> shown_;
  QList<Answer> script_;
  QList<QString> textScript_;
  Answer fallback_ = Answer::No;
  int unscripted_ = 0;
};

class ScopedDialogs {
 public:
  explicit ScopedDialogs(Dialogs* dialogs) { Dialogs::install(dialogs); }
  ~ScopedDialogs() { Dialogs::install(nullptr); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;
};
