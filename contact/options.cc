/*
 * Runs one options command chosen by a single key at a message-line prompt. The prompt repeats
 * until a usable key comes. A finished command shows its result, waits for a key and returns, so
 * one call carries out at most one command.
 */
#include "contact/options.h"

#include "formats/text.h"
#include "platform/system.h"

namespace orv {

void RunOptions(ClientFileUi& ui, AccessLogs& logs, ClientFile& file, bool switches_locked,
                const std::function<void()>& duplicates) {
  auto finish = [&](const std::string& text) {
    ui.ShowMessage(text);
    ui.ShowMessage("Press <anykey> to continue ");
    ui.WaitKey();
    ui.ClearMessageLine();
  };
  for (;;) {
    ui.ClearMessageLine();
    ui.ShowMessage("OPTIONS: [N]umber of Clients ");
    ui.ShowMessage("[T]ransactions(" + logs.TransactionStateText() + ") [C]hanges(" +
                   logs.ChangeStateText() + ")");
    if (duplicates) ui.ShowMessage(" [D]uplicates");
    const Key k = ui.WaitKey();
    if (k == Key::Char(kEscChar)) {
      ui.ClearMessageLine();
      return;
    }
    // Extended keys become 0, which matches no command, so they bring the prompt back; small
    // letters count as capitals.
    const char c = k.IsExtended() ? 0 : static_cast<char>(UpperAscii(std::string(1, k.ch))[0]);
    if (c == 'D' && duplicates) {
      ui.ClearMessageLine();
      duplicates();
      return;
    }
    // D gets here only without a duplicates function and is then ignored like an unknown key.
    if (c != 'N' && c != 'T' && c != 'C' && c != 'Q') continue;
    if ((c == 'T' || c == 'C') && switches_locked) {
      ui.ClearMessageLine();
      return;
    }
    ui.ClearMessageLine();
    switch (c) {
      case 'N':
        file.CountClients(site::kCount);
        file.RememberPosition();
        finish("Number of clients in file: " + PrintNumber(file.client_count()) + " -- ");
        return;
      case 'T': {
        // Asked only while the log is off; otherwise false is passed.
        bool every = false;
        if (!logs.transaction_log_on()) {
          ui.ShowMessage("Log every file access (Y/N)? ");
          const Key a = ui.WaitKey();
          every = a == Key::Char('Y') || a == Key::Char('y');
          ui.ClearMessageLine();
        }
        logs.SwitchTransactionLog(every);
        // The state text is read after the switch, so it names the new state.
        finish("Transaction Log is " + logs.TransactionStateText() + " - ");
        return;
      }
      case 'C':
        logs.SwitchChangeLog();
        finish("Changes Log is " + logs.ChangeStateText() + " - ");
        return;
      default:
        finish(PrintNumber(FreeMemoryKb()) + " " + PrintNumber(file.key_number()));
        return;
    }
  }
}

}  // namespace orv
