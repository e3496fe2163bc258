#pragma once
// orvautil's calling commands: phones, find --phone, dnc.

#include <optional>
#include <string>
#include <vector>

#include "store/recordmanager.h"

namespace orv::util {

// Runs `command` when it is one of the calling commands and returns its
// exit status; nullopt for any other command. `data_folder_client_file`
// is the client file of the data directory that is the current directory,
// used when the command names none.
std::optional<int> RunCallingCommand(const std::string& command,
                                     const std::vector<std::string>& args,
                                     const RecordManager::Options& options,
                                     const std::optional<std::string>& data_folder_client_file);

// The usage lines of the calling commands.
extern const char kCallingUsage[];

}  // namespace orv::util
