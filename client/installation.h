#pragma once
// The starting files of an installation: the folder that holds this
// build's data (the window files, the control files as delivered, the help
// image, the form template, the first script) and the copying of its files
// into a data folder, as a new station is set up.

#include <string>
#include <string_view>
#include <vector>

#include "client/config.h"

namespace orv {

// The folder of the installation data this program was installed or built
// with, ending in "/": $ORVA_INSTALL when set (any layout), else the first
// of these beside the running executable that holds the system menu's
// window file: <prefix>/share/orvantis/ of an installed program
// (bin/../share/orvantis), <build>/data/ of a program in the build tree
// (apps/../data). Empty when none is found.
std::string InstallationFolder();

struct InstallationCopy {
  std::vector<std::string> copied;  // names copied, in byte order
  std::vector<std::string> kept;    // names the data folder had already
  // Files that could not be copied: "NAME: reason"; the folder itself
  // when it could not be read.
  std::vector<std::string> failed;
};

// Copies every regular file of `installation` into `data_folder` (both
// folders; "" is the current directory) except the names in `except`
// (compared exactly). With `replace` the data folder's files of the same
// names are replaced; without, they are kept as they are and listed in
// `kept`.
InstallationCopy CopyInstallationFiles(const std::string& installation,
                                       const std::string& data_folder,
                                       const std::vector<std::string_view>& except, bool replace);

// Writes the account-number counter ACCOUNT#.DAT at `path` as a new data
// folder starts it: the first account number of the control file
// (kControlAutoAccountNumbers). False when it cannot be written.
bool WriteFirstAccountCounter(const std::string& path, const ControlFile& control);

}  // namespace orv
