#pragma once
// The client-file routine's screen for a station that shows nothing and
// answers every question at once.

#include <string_view>

#include "client/clientfile.h"

namespace orv {

class QuietUi : public ClientFileUi {
 public:
  void ClearMessageLine() override {}
  void ShowMessage(std::string_view) override {}
  Key WaitKey() override { return Key::Char(' '); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
};

}  // namespace orv
