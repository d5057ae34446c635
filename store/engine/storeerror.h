#pragma once

#include <QString>
#include <exception>

namespace store {

// The one exception type of the store: a failure of the engine or of a
// table rule, carrying the engine's text. The post-error handlers of the
// data module may replace the text with the Polish one the user reads.
class StoreError : public std::exception {
 public:
  enum class Kind { Engine, KeyViolation, RequiredField, NotEditing, NoRecord, WrongFieldType };

  StoreError(Kind kind, QString text) : kind_(kind), text_(std::move(text)), utf8_(text_.toUtf8()) {}
  explicit StoreError(QString text) : StoreError(Kind::Engine, std::move(text)) {}

  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }
  void setText(QString text) {
    text_ = std::move(text);
    utf8_ = text_.toUtf8();
  }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  Kind kind_;
  QString text_;
  QByteArray utf8_;
};

// Thrown by a table event to abandon the operation without a message (a
// refused delete, a post the chart window turned down). Callers treat it as
// "nothing happened".
class Aborted : public std::exception {
 public:
  const char* what() const noexcept override { return "aborted"; }
};

}  // namespace store
