#pragma once
// Reading the telephone scripts during a call and the bulletin board, in
// windows 34 (frame) and 35 (text). The texts are written in the system
// menu (common/scriptfile.h has their files); the contact manager only
// reads them.

#include <functional>

#include "contact/context.h"
#include "formats/scriptfile.h"

namespace orv {

// Start-up: the active script number and the nine names from SCRIPT99.DAT
// (files-table entry 7) into ctx.script_number and ctx.script_names. When
// the file cannot be read, "No Script File Found" stays on the message line
// and the script in use remains as it was.
void LoadScriptList(ContactContext& ctx);

// The start of a call and of the main client screen loop: the viewer opens
// on page 1 the next time.
void ResetScriptPage(ContactContext& ctx);

// F10 during a call: the pages of the current script (ctx.script_number),
// from ctx.script_page, until Esc. The page last shown stays in
// ctx.script_page for the next opening; Tab chooses another script. A
// script file that cannot be read asks whether to choose another one.
// Windows 34 and 35 are hidden again when it returns.
void ScriptViewer(ContactContext& ctx);

// The bulletin board (MESSAGE.DAT, files-table entry 8) until a key. From
// a call (`from_call`) windows 35 and 34 are hidden again afterwards; from
// the main menu they stay and the caller redraws the client screen.
void BulletinBoard(ContactContext& ctx, bool from_call);

// What one key does while a script page is shown.
enum class ScriptAction {
  kWait,          // nothing: the key is asked for again
  kShow,          // show `page` (read again from the file)
  kChooseScript,  // Tab: ask for another script
  kLeave,         // Esc
};
struct ScriptKeyResult {
  ScriptAction action = ScriptAction::kWait;
  int page = 1;
  bool tone = false;  // the link followed leads nowhere
};
// The viewer's rules for `key` on `page`, shown as page `current`: an
// answer key (compared exactly as typed) goes to its target page, PgUp to
// the next page, PgDn to the previous one, Home to page 1, End to 99, a
// digit 1 to 9 and one more key (`second_key`, read only then; a digit
// makes a two-digit number) to that page. A link that leads nowhere (0 or
// a number outside 1 to 99) keeps the page number stored on the page and
// sounds the tone. Any other key shows the page again; a blank or an empty
// key does nothing.
ScriptKeyResult ScriptPageKey(const ScriptPage& page, int current, Key key,
                              const std::function<Key()>& second_key);

}  // namespace orv
