#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The verbs of kwz. Each verb file registers its verbs with KWZ_VERB, so a
// new verb is a new file in this folder and nothing else changes.
namespace cli {

struct Verb {
  QString name;   // one or more words: "settings show", "identify"
  QString usage;  // options, shown by --help
  QString about;  // one line
  std::function<int(const QStringList& args)> run;  // args after the verb's words
};

bool registerVerb(Verb verb);
const QList<Verb>& verbs();

}  // namespace cli

#define KWZ_CONCAT_(a, b) a##b
#define KWZ_CONCAT(a, b) KWZ_CONCAT_(a, b)
#define KWZ_VERB(...) \
  [[maybe_unused]] static const bool KWZ_CONCAT(kwzVerb_, __LINE__) = ::cli::registerVerb(::cli::Verb{__VA_ARGS__})
