#pragma once
// The screens a headless run took, found by name: a key script names a
// screen where it takes it (`<snap after save>`), the test asks for it by
// that name (`snap("after save")`), and the screen the run ended on is
// the final screen. A screen test never counts snapshots to find one.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyscript.h"
#include "platform/terminal_headless.h"

namespace orv::testing {

class Snapshots {
 public:
  Snapshots() = default;
  // `texts` in the order taken, `names` of as many of them ("" for none);
  // with `final_taken` the last text is the final screen.
  Snapshots(std::vector<std::string> texts, std::vector<std::string> names, bool final_taken)
      : texts_(std::move(texts)), names_(std::move(names)), final_(final_taken) {
    names_.resize(texts_.size());
    if (final_ && !names_.empty()) names_.back().clear();
  }
  // What a headless terminal took.
  static Snapshots Of(const HeadlessTerminal& terminal) {
    return Snapshots(terminal.snapshots(), terminal.snapshot_names(), terminal.final_taken());
  }
  // The screens of a run of several programs, read back from its screen
  // file, named by the <snap NAME> items of its key script in order; the
  // screens after the last of them end the run.
  static Snapshots FromScript(std::vector<std::string> texts, std::string_view script) {
    std::vector<std::string> names;
    for (const ScriptItem& item : ParseKeyScript(script, "test")) {
      if (item.kind == ScriptItem::Kind::kSnap) names.push_back(item.name);
    }
    const bool final_taken = texts.size() > names.size();
    return Snapshots(std::move(texts), std::move(names), final_taken);
  }

  // The screen `<snap NAME>` took. A test failure (and an empty screen)
  // when the run took none of that name, or more than one.
  const std::string& Named(std::string_view name) const {
    const std::string* found = nullptr;
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (names_[i] != name) continue;
      if (found) {
        ADD_FAILURE() << "two snapshots are named \"" << name << "\"";
        return Empty();
      }
      found = &texts_[i];
    }
    if (!found) {
      ADD_FAILURE() << "no snapshot named \"" << name << "\" was taken (taken: " << Taken() << ")";
      return Empty();
    }
    return *found;
  }
  // Whether a screen named `name` was taken (a run that ended before it
  // did not take it).
  bool Has(std::string_view name) const {
    for (const std::string& n : names_) {
      if (n == name) return true;
    }
    return false;
  }
  // The screen the run ended on: when its keys ran out or the program
  // ended. A test failure when the run did not end on one.
  const std::string& Final() const {
    if (!final_ || texts_.empty()) {
      ADD_FAILURE() << "the run has no final screen (taken: " << Taken() << ")";
      return Empty();
    }
    return texts_.back();
  }
  // How many screens the run took, the final one included.
  size_t count() const { return texts_.size(); }
  // Every screen in the order taken.
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::string Taken() const {
    std::string out;
    for (size_t i = 0; i < names_.size(); ++i) {
      if (!out.empty()) out += ", ";
      out += final_ && i + 1 == names_.size() ? "the final screen"
             : names_[i].empty()              ? "one without a name"
                                              : "\"" + names_[i] + "\"";
    }
    return out.empty() ? "none" : out;
  }

  std::vector<std::string> texts_;
  std::vector<std::string> names_;
  bool final_ = false;
};

}  // namespace orv::testing
