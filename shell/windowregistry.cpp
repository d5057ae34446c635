/*
 * Maps each Window to its opener and an optional check of whether it is already up.
 */
#include "shell/windowregistry.h"

namespace shell {

void WindowRegistry::add(Window window, Opener open, Showing showing) {
  // Adding a window that is already registered replaces its entry.
  entries_[window] = Entry{std::move(open), std::move(showing)};
}

bool WindowRegistry::available(Window window) const { return entries_.count(window) != 0; }

bool WindowRegistry::open(Window window, QWidget* owner, int argument) const {
  const auto it = entries_.find(window);
  // An entry with an empty opener counts as available(), yet opening it returns false.
  if (it == entries_.end() || !it->second.open) return false;
  it->second.open(owner, argument);
  return true;
}

bool WindowRegistry::showing(Window window) const {
  const auto it = entries_.find(window);
  return it != entries_.end() && it->second.showing && it->second.showing();
}

}  // namespace shell
